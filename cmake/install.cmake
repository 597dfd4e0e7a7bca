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
  foreach(program kavel kvuser kvconv dirfix pkzip pkunzip arj lha gsz command)
    target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
  endforeach()
endif()
install(TARGETS kavel kvuser kvconv dirfix RUNTIME DESTINATION bin)
install(TARGETS pkzip pkunzip arj lha gsz command RUNTIME DESTINATION ${KAVEL_PRIVATE_DIR})
# DSZ is the same program as GSZ: the link made beside it in the build.
install(FILES ${CMAKE_BINARY_DIR}/bin/dsz DESTINATION ${KAVEL_PRIVATE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/door/help/KAVELHLP.BBS ${CMAKE_SOURCE_DIR}/door/help/KAVELHLP.CBS
        DESTINATION ${KAVEL_PRIVATE_DIR})

install(FILES docs/man/kavel.8 docs/man/kvuser.8 docs/man/kvconv.8 docs/man/dirfix.8
        DESTINATION share/man/man8)
install(FILES docs/man/kavel.cnf.5 DESTINATION share/man/man5)
install(FILES README.md docs/sysop-guide.md docs/qwke.md docs/platform.md docs/com-port.md
        DESTINATION share/doc/kavel)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
