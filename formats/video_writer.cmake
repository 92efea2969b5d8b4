# formats_video: video files through FFmpeg's libraries (formats/video_writer.h), a library of its
# own so that only the recorders link the codecs. Included by the recorder's folder.
if(NOT TARGET formats_video)
  pkg_check_modules(KYRN_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale
    libswresample libavutil)
  add_library(formats_video STATIC ${KYRN_ROOT}/formats/video_writer.cpp)
  target_include_directories(formats_video PUBLIC ${KYRN_ROOT})
  target_link_libraries(formats_video PUBLIC safe_output PRIVATE PkgConfig::KYRN_FFMPEG)
endif()
