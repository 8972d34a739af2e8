# Copies the built bundle into ~/.vst3 of whoever runs the build (HOME read at run time).
# cmake -DBUNDLE=<dir>/SarvoPro.vst3 -P install_vst3.cmake
if(NOT DEFINED ENV{HOME} OR "$ENV{HOME}" STREQUAL "")
  message(FATAL_ERROR "HOME is not set: nowhere to install SarvoPro.vst3")
endif()
set(target "$ENV{HOME}/.vst3")
file(MAKE_DIRECTORY "${target}")
file(REMOVE_RECURSE "${target}/SarvoPro.vst3")
file(COPY "${BUNDLE}" DESTINATION "${target}")
message(STATUS "Installed SarvoPro.vst3 into ${target}")
