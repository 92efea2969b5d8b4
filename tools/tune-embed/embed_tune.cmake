# kyrn_embed_tune(TARGET): makes TARGET an executable that carries the tune behind its image.
#
# TARGET gets its own EmbeddedTuneOffset (embedded_tune_offset.cpp, compiled for it), and after
# every link tune-embed writes the image size into that constant and appends assets/tune.rad,
# the end-of-file mark 0x1A and the 128-byte SAUCE record. A change of the tune links again.
set(KYRN_TUNE_FILE ${KYRN_ROOT}/assets/tune.rad)
set(KYRN_INTRO_TITLE "KyRN '96 Loader")
set(KYRN_INTRO_AUTHOR "Velkoran")
set(KYRN_INTRO_GROUP "KyRN")
# The SAUCE date: the day of configuration (SOURCE_DATE_EPOCH, when set, for reproducible files).
string(TIMESTAMP KYRN_BUILD_DATE "%Y%m%d" UTC)

function(kyrn_embed_tune target)
  target_sources(${target} PRIVATE ${KYRN_ROOT}/tools/tune-embed/embedded_tune_offset.cpp)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KYRN_TUNE_FILE})
  add_dependencies(${target} tune-embed)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND tune-embed $<TARGET_FILE:${target}> ${KYRN_TUNE_FILE} ${KYRN_INTRO_TITLE}
            ${KYRN_INTRO_AUTHOR} ${KYRN_INTRO_GROUP} ${KYRN_BUILD_DATE}
    COMMENT "Embedding the tune in ${target}"
    VERBATIM)
endfunction()
