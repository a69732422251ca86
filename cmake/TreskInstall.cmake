# The installation: the programs, their manual pages (gzipped, as man finds
# them everywhere), the sample board and drop file, and the copyright and
# change log a Debian package carries in its documentation folder.
include(GNUInstallDirs)
install(TARGETS tresk40 tresked RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# gzip -9n: the smallest file, without a time stamp, so that two builds of
# the same sources give the same bytes.
find_program(TRESK_GZIP gzip REQUIRED)
set(compressed "")
foreach(source man/tresk40.1 man/tresked.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/compressed/${name})
  set(output ${copy}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
    COMMAND ${TRESK_GZIP} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})

install(FILES ${PROJECT_BINARY_DIR}/compressed/tresk40.1.gz
              ${PROJECT_BINARY_DIR}/compressed/tresked.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY sample/board/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tresk/board)
install(FILES sample/DOOR.SYS.example README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/tresk)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/compressed/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian should not report of the release's package, and why.
if(TRESK_RELEASE)
  install(FILES packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tresk)
endif()
