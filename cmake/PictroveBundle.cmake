# The bundle folder that stands in for the application bundle: Info.json at
# its root, the helpers in Helpers/. The build makes it in build/bundle and
# `cmake --install` copies it into <prefix>/lib/pictrove.
include(GNUInstallDirs)

set(PICTROVE_BUNDLE_DIR "${CMAKE_BINARY_DIR}/bundle")
set(PICTROVE_BUNDLE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/pictrove")
set(PICTROVE_BUILD_NUMBER "1" CACHE STRING "The bundle's build number (CFBundleVersion)")
# Where the updater asks for new versions (an https address of the JSON feed)
# and the Base64 public half of the Ed25519 key that signs the archives.
# Empty: the build has no updates.
set(PICTROVE_UPDATE_FEED "" CACHE STRING "The update feed's https address (PictroveUpdateFeed)")
set(PICTROVE_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 Ed25519 public key of update archives (PictroveUpdatePublicKey)")
# Both go into Info.json as they are, so they must need no JSON escaping.
foreach(value IN ITEMS PICTROVE_UPDATE_FEED PICTROVE_UPDATE_PUBLIC_KEY)
  foreach(bad IN ITEMS "\"" "\\" "\n")
    string(FIND "${${value}}" "${bad}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${value} can't hold quotes, backslashes or line breaks")
    endif()
  endforeach()
endforeach()

file(MAKE_DIRECTORY "${PICTROVE_BUNDLE_DIR}/Helpers")
configure_file("${PICTROVE_ROOT}/cmake/Info.json.in" "${PICTROVE_BUNDLE_DIR}/Info.json" @ONLY)
install(FILES "${PICTROVE_BUNDLE_DIR}/Info.json" DESTINATION "${PICTROVE_BUNDLE_INSTALL_DIR}")

# A link in <prefix>/bin to a program inside the installed bundle, so it is on
# the PATH while it still finds its bundle.
function(pictrove_path_link name inside)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
         \"\${CMAKE_INSTALL_PREFIX}/${PICTROVE_BUNDLE_INSTALL_DIR}/${inside}\")
    message(STATUS \"Linking: \${link} -> \${target}\")
    file(CREATE_LINK \"\${target}\" \"\${link}\" SYMBOLIC)
  ")
endfunction()
