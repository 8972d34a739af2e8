cmake_minimum_required(VERSION 3.21)
# Installs one plug-in format for whoever runs it (HOME and XDG_DATA_HOME read now, at
# install time) and the data folder both formats share:
#   clap: PLUGIN (SarvoPro.clap) into ~/.clap
#   vst3: PLUGIN (the SarvoPro.vst3 bundle) into ~/.vst3, replaced whole, without the data
#         folder the build keeps inside it; with VST3_PRESETS the factory presets' VST3 preset
#         files into ~/.vst3/presets (<vendor>/<name>/), where VST3 hosts list them
#         (install_factory_files.cmake: the user's own presets there stay)
#   both: $XDG_DATA_HOME/ostra/SarvoPro.data (else ~/.local/share/ostra/SarvoPro.data),
#         where the plug-in looks when no data folder stands beside it.
# The data folder's factory parts (the "Data" marker, "Fonts", "Scripts", "Images",
# "Locale") are replaced whole; everything else in it is the user's (presets, the preset
# library, preferences, MIDI assignments, favourites, installed sound sets) and is never
# removed. A data folder an earlier install left beside or inside this format's plug-in
# is moved into the shared one first; a file of it that the shared folder already holds
# with other content goes to "Backups/Earlier install/<format>" instead of over it.
#
# cmake -DFORMAT=clap|vst3 -DPLUGIN=<built plug-in> -DVERA_FONT=<Vera.ttf> -DSCRIPTS=<skin scripts>
#       -DDATA_SCRIPT=<install_data_folder.cmake> [-DSTRIP=<strip>] [-DVST3_PRESETS=<folder>]
#       -P install_plugin.cmake
if(NOT DEFINED ENV{HOME} OR "$ENV{HOME}" STREQUAL "")
  message(FATAL_ERROR "HOME is not set: nowhere to install SarvoPro")
endif()
if(NOT EXISTS "${PLUGIN}")
  message(FATAL_ERROR "no built plug-in at '${PLUGIN}'")
endif()
set(home "$ENV{HOME}")
if(DEFINED ENV{XDG_DATA_HOME} AND "$ENV{XDG_DATA_HOME}" MATCHES "^/")
  set(data_home "$ENV{XDG_DATA_HOME}")
else()
  set(data_home "${home}/.local/share")
endif()
set(data "${data_home}/ostra/SarvoPro.data")
set(factory_parts Data Fonts Scripts Images Locale)

if(FORMAT STREQUAL "clap")
  set(target "${home}/.clap")
  set(earlier "${target}/SarvoPro.data")
elseif(FORMAT STREQUAL "vst3")
  set(target "${home}/.vst3")
  file(GLOB earlier LIST_DIRECTORIES true "${target}/SarvoPro.vst3/Contents/*/SarvoPro.data")
else()
  message(FATAL_ERROR "FORMAT must be clap or vst3, not '${FORMAT}'")
endif()

# Moves the user's files of an earlier data folder into the shared one.
function(move_user_files from)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${from}" "${from}/*")
  foreach(rel IN LISTS files)
    string(REGEX REPLACE "/.*" "" top "${rel}")
    if(top IN_LIST factory_parts)
      continue()
    endif()
    set(to "${data}/${rel}")
    if(EXISTS "${to}")
      execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${from}/${rel}" "${to}" RESULT_VARIABLE differs)
      if(differs EQUAL 0)
        continue()
      endif()
      set(to "${data}/Backups/Earlier install/${FORMAT}/${rel}")
    endif()
    get_filename_component(parent "${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(COPY_FILE "${from}/${rel}" "${to}" RESULT copied)
    if(NOT copied STREQUAL "0")
      message(FATAL_ERROR "could not move '${from}/${rel}' to '${to}': ${copied}; nothing was removed")
    endif()
  endforeach()
  # Empty folders the user made (a preset folder not yet filled) come along too.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${from}" "${from}/*")
  foreach(rel IN LISTS entries)
    string(REGEX REPLACE "/.*" "" top "${rel}")
    if(IS_DIRECTORY "${from}/${rel}" AND NOT top IN_LIST factory_parts)
      file(MAKE_DIRECTORY "${data}/${rel}")
    endif()
  endforeach()
  message(STATUS "Moved the user's files of ${from} into ${data}")
endfunction()

file(MAKE_DIRECTORY "${data}")
# The two formats' installs may run at once (one build's targets in parallel): one at a
# time changes the shared folder.
file(LOCK "${data_home}/ostra/.SarvoPro.install.lock" GUARD PROCESS TIMEOUT 600 RESULT_VARIABLE locked)
if(NOT locked STREQUAL "0")
  message(FATAL_ERROR "another install holds ${data_home}/ostra/.SarvoPro.install.lock: ${locked}")
endif()
foreach(folder IN LISTS earlier)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    move_user_files("${folder}")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()

# The factory parts as this build has them, nothing of an earlier version left over.
foreach(part IN LISTS factory_parts)
  file(REMOVE_RECURSE "${data}/${part}")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" "-DDATA_FOLDER=${data}" "-DVERA_FONT=${VERA_FONT}" "-DSCRIPTS=${SCRIPTS}"
                        -P "${DATA_SCRIPT}"
                RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "the data folder could not be installed into ${data}")
endif()

# Users run the plug-in, they do not debug it: the installed copy goes without the debug
# information the build keeps (a tenth of the size).
function(strip_debug_info file)
  if(STRIP)
    execute_process(COMMAND "${STRIP}" --strip-debug "${file}" RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "could not strip the debug information of ${file}")
    endif()
  endif()
endfunction()

file(MAKE_DIRECTORY "${target}")
if(FORMAT STREQUAL "clap")
  # Written beside and renamed over the old one, which a running host may have mapped.
  set(staged "${target}/.SarvoPro.clap.new")
  file(COPY_FILE "${PLUGIN}" "${staged}" RESULT copied)
  if(NOT copied STREQUAL "0")
    message(FATAL_ERROR "could not copy SarvoPro.clap into ${target}: ${copied}")
  endif()
  strip_debug_info("${staged}")
  file(RENAME "${staged}" "${target}/SarvoPro.clap")
else()
  file(REMOVE_RECURSE "${target}/SarvoPro.vst3")
  file(COPY "${PLUGIN}" DESTINATION "${target}" PATTERN "SarvoPro.data" EXCLUDE)
  file(GLOB modules "${target}/SarvoPro.vst3/Contents/*/SarvoPro.so")
  foreach(module IN LISTS modules)
    strip_debug_info("${module}")
  endforeach()
  if(VST3_PRESETS)
    if(NOT IS_DIRECTORY "${VST3_PRESETS}")
      message(FATAL_ERROR "no VST3 preset files at '${VST3_PRESETS}' (the target SarvoPro_vst3_presets makes them)")
    endif()
    include("${CMAKE_CURRENT_LIST_DIR}/install_factory_files.cmake")
    install_factory_files("${VST3_PRESETS}" "*.vstpreset" "${target}/presets" "" "${data}/.SarvoPro.vst3-presets"
                          "${data}/Backups/Factory presets/VST3")
  endif()
endif()
message(STATUS "Installed SarvoPro.${FORMAT} into ${target}, its data in ${data}")
