# host_video: the recorders' front ends over formats_video (host/video_front_end.h), apart from
# host_base so that the capture and the terminal do not link the codecs.
include(${KYRN_ROOT}/formats/video_writer.cmake)
if(NOT TARGET host_video)
  add_library(host_video STATIC ${KYRN_ROOT}/host/video_front_end.cpp)
  target_include_directories(host_video PUBLIC ${KYRN_ROOT})
  target_link_libraries(host_video PUBLIC host_base formats_video)
endif()

# The window's recording (host/video_recording.h) goes with the SDL front ends in `host`.
if(NOT KYRN_HOST_RECORDS_VIDEO)
  set(KYRN_HOST_RECORDS_VIDEO ON)
  target_sources(host_video PRIVATE ${KYRN_ROOT}/host/video_recording.cpp)
  target_link_libraries(host PUBLIC host_video)
endif()
