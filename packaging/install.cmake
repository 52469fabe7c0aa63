# What an installation holds (the Debian package is made from it by scripts/package-deb.sh):
# the program in bin, the window module in lib/beta-skribon, the pages, static files and
# generated assets in share/beta-skribon, the menu entry and icons, and the marker that tells
# the program it is installed, so it keeps the writer's data in their home instead of beside
# itself.
if(WIN32)
  # The Windows installer's layout (scripts/windows/installer.nsi): everything in one folder,
  # the program beside its pages, dictionary and fonts, and the marker of an installed copy.
  # The same files without the marker are a portable copy.
  install(TARGETS skribon RUNTIME DESTINATION .)
  install(DIRECTORY app/templates app/static DESTINATION app PATTERN "generated" EXCLUDE)
  if(TARGET skribon_assets)
    install(DIRECTORY ${SKRIBON_GENERATED_STATIC}/ DESTINATION app/static)
  endif()
  install(FILES /usr/share/hunspell/cs_CZ.aff /usr/share/hunspell/cs_CZ.dic DESTINATION hunspell)
  install(FILES /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
                /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
                /usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf
          DESTINATION fonts)
  return()
endif()
install(TARGETS skribon RUNTIME DESTINATION bin)
if(TARGET skribon_desktop)
  install(TARGETS skribon_desktop LIBRARY DESTINATION lib/beta-skribon)
endif()
install(DIRECTORY app/templates app/static DESTINATION share/beta-skribon/app
        PATTERN "generated" EXCLUDE)
if(TARGET skribon_assets)
  # Installed after app/static, so they replace what an older build left in the source tree.
  install(DIRECTORY ${SKRIBON_GENERATED_STATIC}/ DESTINATION share/beta-skribon/app/static)
  install(DIRECTORY ${SKRIBON_GENERATED_ICONS}/ DESTINATION share/icons)
endif()
install(FILES packaging/installed DESTINATION share/beta-skribon)
install(FILES packaging/beta-skribon.desktop DESTINATION share/applications)
