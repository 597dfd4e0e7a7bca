# Install rules: the programs a sysop starts go to bin/; the stand-ins and
# the help files go to KAVEL's own lib/kavel/, never onto the sysop's PATH,
# where arj, lha and command would shadow Debian's programs. The door looks
# for lib/kavel/ beside its bin/ (door/startup/early_phase.cpp), so the two
# names must stay as they are.
set(KAVEL_PRIVATE_DIR lib/kavel)

# A prepack run starts the door and two stand-ins; the dynamic loader's
# work on libstdc++ is a fifth of a small run, so the installed programs
# carry their C++ runtime in Release builds (the sanitizers need it shared).
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT KAVEL_SANITIZE AND NOT KAVEL_FUZZ)
  foreach(program kavel kvcall kvuser kvconv dirfix pkzip pkunzip arj lha gsz command)
    target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
  endforeach()
endif()
install(TARGETS kavel kvcall kvuser kvconv dirfix RUNTIME DESTINATION bin)
install(TARGETS pkzip pkunzip arj lha gsz command RUNTIME DESTINATION ${KAVEL_PRIVATE_DIR})
# DSZ is the same program as GSZ: the link made beside it in the build.
install(FILES ${CMAKE_BINARY_DIR}/bin/dsz DESTINATION ${KAVEL_PRIVATE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/door/help/KAVELHLP.BBS ${CMAKE_SOURCE_DIR}/door/help/KAVELHLP.CBS
        DESTINATION ${KAVEL_PRIVATE_DIR})

# The package's name and version, and who answers for it: the Debian
# tools' DEBFULLNAME and DEBEMAIL when they are set, else the git author of
# the tree; cpack takes DEBEMAIL again when it runs (package_config.cmake).
set(KAVEL_VERSION 1.9)
set(_maintainer "")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "" AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
  set(_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} config user.name WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE _name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT} config user.email WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE _email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_name AND _email AND NOT _email MATCHES "@localhost$")
      set(_maintainer "${_name} <${_email}>")
    endif()
  endif()
endif()
if(_maintainer STREQUAL "")
  set(_maintainer "KAVEL developers <kavel@example.org>")
endif()
set(KAVEL_PACKAGE_MAINTAINER "${_maintainer}" CACHE STRING
    "Maintainer of the Debian package, \"Name <address>\"")

# Manual pages and the changelog go in compressed, as Debian keeps them;
# gzip -n leaves out the name and time, so a rebuild gives the same bytes.
find_program(GZIP gzip REQUIRED)
set(_docs ${CMAKE_BINARY_DIR}/docs)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${_docs}/changelog @ONLY)
set(_compressed)
foreach(source docs/man/kavel.8 docs/man/kvcall.8 docs/man/kvuser.8 docs/man/kvconv.8 docs/man/dirfix.8 docs/man/kavel.cnf.5
               ${_docs}/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(from ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  add_custom_command(OUTPUT ${_docs}/${name}.gz
                     COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP} ${from} ${_docs}/${name}.gz
                     DEPENDS ${from} VERBATIM)
  list(APPEND _compressed ${_docs}/${name}.gz)
endforeach()
add_custom_target(kavel_compressed_docs ALL DEPENDS ${_compressed})

install(FILES ${_docs}/kavel.8.gz ${_docs}/kvcall.8.gz ${_docs}/kvuser.8.gz ${_docs}/kvconv.8.gz ${_docs}/dirfix.8.gz
        DESTINATION share/man/man8)
install(FILES ${_docs}/kavel.cnf.5.gz DESTINATION share/man/man5)
install(FILES README.md docs/sysop-guide.md docs/qwke.md docs/platform.md docs/com-port.md
              packaging/copyright ${_docs}/changelog.gz
        DESTINATION share/doc/kavel)

# The front end's settings and the telnet listener's units belong in the
# system's /etc/kavel and /lib/systemd/system when KAVEL goes into /usr, as
# the package puts it; an install elsewhere (--prefix /opt/kavel) keeps them
# under its prefix and never writes outside it. The units stay disabled
# until the sysop enables the socket; the package's postinst makes their
# user (package.cmake).
install(CODE "
  set(_root \"\${CMAKE_INSTALL_PREFIX}\")
  if(_root STREQUAL \"/usr\")
    set(_root \"\")
  endif()
  file(INSTALL DESTINATION \"\${_root}/etc/kavel\" TYPE FILE FILES \"${CMAKE_SOURCE_DIR}/packaging/kvcall.conf\")
  file(INSTALL DESTINATION \"\${_root}/lib/systemd/system\" TYPE FILE FILES
       \"${CMAKE_SOURCE_DIR}/packaging/systemd/kavel-telnet.socket\"
       \"${CMAKE_SOURCE_DIR}/packaging/systemd/kavel-telnet@.service\")
")

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
