# Install-time part of the layout: the default compiler configuration written by the same
# script as the build's, with the installed folder as its home, and the commands in bin as
# relative links to the programs. Set by the caller: QV_DEFAULTS_SCRIPT, QV_DEFAULTS_STAGE,
# QV_INSTALL_DIR.
file(REMOVE_RECURSE "${QV_DEFAULTS_STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DBIN_DIR=${QV_DEFAULTS_STAGE}"
                        -P "${QV_DEFAULTS_SCRIPT}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "The default compiler configuration could not be written")
endif()
file(READ "${QV_DEFAULTS_STAGE}/qmt.conf" conf)
string(REPLACE "\"${QV_DEFAULTS_STAGE}\"" "\"${CMAKE_INSTALL_PREFIX}/${QV_INSTALL_DIR}\""
       conf "${conf}")
string(REPLACE "written by the build as a default; the build never replaces it"
       "the installation's default; each user starts from a copy of it" conf "${conf}")
file(WRITE "${QV_DEFAULTS_STAGE}/install/qmt.conf" "${conf}")
file(INSTALL "${QV_DEFAULTS_STAGE}/install/qmt.conf"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${QV_INSTALL_DIR}")

set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
file(MAKE_DIRECTORY "${bin}")
foreach(program quorvant-studio qmt)
    message(STATUS "Installing: ${bin}/${program} -> ../${QV_INSTALL_DIR}/${program}")
    file(CREATE_LINK "../${QV_INSTALL_DIR}/${program}" "${bin}/${program}" SYMBOLIC)
endforeach()
