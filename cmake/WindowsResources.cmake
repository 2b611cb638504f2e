# The Windows programs carry a version resource (French product name and description, shown in the
# file's properties) and an application manifest (UTF-8 code page, long paths, Windows 7 and later).
# A program with windows (WINDOWED) also asks for the common controls of version 6 (the system's
# current look) and is aware of each monitor's scaling (it draws itself sharp at 200 %).
# classement_windows_resources(target "Description en français" [WINDOWED])
function(classement_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(arg "WINDOWED" "" "" ${ARGN})
  set(resource_manifest_windows "")
  set(resource_manifest_dpi "")
  if(arg_WINDOWED)
    set(resource_manifest_windows [=[  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
]=])
    set(resource_manifest_dpi [=[      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
]=])
  endif()
  set(resource_name ${target})
  set(resource_description "${description}")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(resource_manifest ${folder}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${resource_manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${folder}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/${target}.rc)
  set_property(SOURCE ${folder}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${resource_manifest})
endfunction()
