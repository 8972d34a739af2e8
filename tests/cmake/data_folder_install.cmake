cmake_minimum_required(VERSION 3.20)
# Installs the data folder into an empty place and over an existing one, and checks that a
# missing font is refused with its reason.
# cmake -DSCRIPT=<install_data_folder.cmake> -DVERA_FONT=<Vera.ttf> -DSCRIPTS=<skin scripts> -DWORK=<scratch dir>
#       -P data_folder_install.cmake
set(data "${WORK}/SarvoPro.data")
file(REMOVE_RECURSE "${WORK}")

function(run_install expect_ok font)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DDATA_FOLDER=${data} -DVERA_FONT=${font} -DSCRIPTS=${SCRIPTS}
                          -P "${SCRIPT}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed: ${err}")
  endif()
  if(NOT expect_ok)
    if(rc EQUAL 0)
      message(FATAL_ERROR "install without a font succeeded")
    endif()
    if(NOT err MATCHES "Vera.ttf not found")
      message(FATAL_ERROR "install without a font gave no reason: ${err}")
    endif()
  endif()
endfunction()

run_install(TRUE "${VERA_FONT}")
if(NOT IS_DIRECTORY "${data}/Data")
  message(FATAL_ERROR "no Data folder: the plug-in would not recognise the data folder")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${VERA_FONT}" "${data}/Fonts/Vera.ttf" RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "Fonts/Vera.ttf differs from the packaged font")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRIPTS}/EffectsPane.txt" "${data}/Scripts/EffectsPane.txt"
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the skin scripts were not installed")
endif()

# The product skin with its default theme, images and the locale archive with its dialogs.
foreach(part IN ITEMS Scripts/SarvoPro.txt Scripts/SarvoProdefault.txt Images/PanelGrain.png Images/SarvoLogo.svg
                      Images/Animations/Led00.png Images/Animations/Led07.png)
  if(NOT EXISTS "${data}/${part}")
    message(FATAL_ERROR "the data folder lacks ${part}")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${data}/Locale/en.ostra-locale" OUTPUT_VARIABLE listed
                RESULT_VARIABLE listedOk)
if(NOT listedOk EQUAL 0 OR NOT listed MATCHES "dialogs/AM_View.TextInput.json" OR NOT listed MATCHES "strings.json")
  message(FATAL_ERROR "the locale archive lacks its dialogs or strings: ${listed}")
endif()

# A second install keeps what the folder holds.
file(WRITE "${data}/Fonts/Mine.ttf" "a user's font")
file(WRITE "${data}/Data/state.txt" "kept")
run_install(TRUE "${VERA_FONT}")
file(READ "${data}/Data/state.txt" kept)
if(NOT EXISTS "${data}/Fonts/Mine.ttf" OR NOT kept STREQUAL "kept")
  message(FATAL_ERROR "a second install lost files of the data folder")
endif()

run_install(FALSE "${WORK}/none/Vera.ttf")
file(REMOVE_RECURSE "${WORK}")
