# The manual pages, made from their sources in docs/ with go-md2man and
# compressed as the system keeps them; the shell completion; the examples,
# the licence and the changelog.
#
#   <prefix>/share/man/man1/dizez.1.gz, man7/dizez-control.7.gz
#   <prefix>/share/bash-completion/completions/dizez
#   <prefix>/share/zsh/vendor-completions/_dizez
#   <prefix>/share/doc/dizez/{copyright,changelog.gz,examples/...}
find_program(DIZEZ_GO_MD2MAN go-md2man)
find_program(DIZEZ_GZIP gzip)

set(dizez_man_pages dizez.1 dizez-control.7)
set(dizez_man_outputs)
if(DIZEZ_GO_MD2MAN AND DIZEZ_GZIP)
  foreach(page ${dizez_man_pages})
    string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
    set(source ${PROJECT_SOURCE_DIR}/docs/${page}.md)
    set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${DIZEZ_GO_MD2MAN} -in ${source} -out ${CMAKE_BINARY_DIR}/man/${page}
      COMMAND ${DIZEZ_GZIP} -n -9 -f ${CMAKE_BINARY_DIR}/man/${page}
      DEPENDS ${source}
      COMMENT "Making the manual page ${page}"
      VERBATIM)
    list(APPEND dizez_man_outputs ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  add_custom_target(dizez_man ALL DEPENDS ${dizez_man_outputs})
else()
  message(STATUS "go-md2man or gzip not found: the manual pages are not made")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/completion/dizez.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME dizez)
install(FILES ${PROJECT_SOURCE_DIR}/completion/_dizez
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

set(dizez_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/dizez)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${dizez_doc_dir})
if(DIZEZ_GZIP)
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(
    OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${DIZEZ_GZIP} -n -9 -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
  add_custom_target(dizez_changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION ${dizez_doc_dir})
endif()
# The examples, with the orders demo's table as the build compiled it, and
# the rsyslog configurations of a fleet's senders and collector.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/orders ${PROJECT_SOURCE_DIR}/examples/embed
  ${PROJECT_SOURCE_DIR}/examples/rsyslog DESTINATION ${dizez_doc_dir}/examples)
if(TARGET orders_table)
  install(FILES ${CMAKE_BINARY_DIR}/examples/orders/orders.tbl
    DESTINATION ${dizez_doc_dir}/examples/orders)
endif()
