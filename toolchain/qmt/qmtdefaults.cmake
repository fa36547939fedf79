# Writes the default settings files into BIN_DIR, each only when it is missing there.
# Run as: cmake -DBIN_DIR=<dir> -P qmtdefaults.cmake
if(NOT BIN_DIR)
    message(FATAL_ERROR "BIN_DIR is not set")
endif()
file(MAKE_DIRECTORY "${BIN_DIR}")

set(conf "${BIN_DIR}/qmt.conf")
if(NOT EXISTS "${conf}")
    string(REPLACE "\\" "\\\\" home "${BIN_DIR}")
    # Each line is one argument of foreach, appended as it is: kept in a CMake list, every
    # ";" of the comment lines would be taken for a list separator and dropped.
    set(text "")
    foreach(line
            "; Quorvant Compiler Configuration File"
            ";"
            ";; written by the build as a default; the build never replaces it"
            ";; lines starting with a semi-colon are considered comments"
            ";"
            "(home \"${home}\")"
            "(include )"
            "(library )"
            "(web-libs )"
            "(default-commandline-lib )"
            "(ini"
            "    (error_reporting \"E_ALL\")"
            ")"
            "(debug-level 0)"
            "(default-compile-ext php inc)")
        string(APPEND text "${line}\r\n")
    endforeach()
    file(WRITE "${conf}" "${text}")
endif()

# The tags tool is built beside the IDE, so a first start has tagging and completion on.
set(ini "${BIN_DIR}/qmtFE.ini")
if(NOT EXISTS "${ini}")
    file(WRITE "${ini}"
        "[baseConfig]\n"
        "qmtBinary=${BIN_DIR}/qmt\n"
        "qmttagsBinary=${BIN_DIR}/qmttags\n"
        "qmtConfigFile=${conf}\n")
endif()
