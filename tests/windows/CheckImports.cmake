# Each program imports nothing but DLLs that every Windows has: the program is one file to copy.
#   cmake -DOBJDUMP=... -DPROGRAMS=a.exe|b.exe -P CheckImports.cmake
set(system_dlls advapi32.dll kernel32.dll msvcrt.dll odbc32.dll user32.dll gdi32.dll comctl32.dll msimg32.dll
    comdlg32.dll shell32.dll ole32.dll uxtheme.dll shlwapi.dll ws2_32.dll bcrypt.dll)
string(REPLACE "|" ";" programs "${PROGRAMS}")
set(ENV{LC_ALL} C)  # objdump's own words, untranslated
foreach(program ${programs})
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE status
                  TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump cannot read ${program}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  if(NOT imports)
    message(FATAL_ERROR "no import found in ${program}: the dump was not understood")
  endif()
  foreach(import ${imports})
    string(REPLACE "DLL Name: " "" dll "${import}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    list(FIND system_dlls "${dll}" known)
    if(known EQUAL -1 AND NOT dll MATCHES "^api-ms-win-")
      message(FATAL_ERROR "${program} needs ${dll}, which is not part of Windows")
    endif()
  endforeach()
  message(STATUS "${program}: ${imports}")
endforeach()
