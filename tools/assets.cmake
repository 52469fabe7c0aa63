# Front-end assets made at build time from the project's own sources and Debian packages:
# the mascot, logo and loading images (tools/art, rendered with rsvg-convert and imagemagick),
# the synthesised typewriter sounds (sox, lame) and the Czech synonyms (mythes-cs).
# They are written into the build tree (a source tree may be read-only), which the server serves
# beside app/static when it runs from the build; the package installs them with app/static.
set(SKRIBON_STATIC ${SKRIBON_GENERATED_STATIC})
set(SKRIBON_TOOLS ${CMAKE_CURRENT_SOURCE_DIR}/tools)
set(SKRIBON_THESAURUS /usr/share/mythes/th_cs_CZ_v2.dat)
# The Czech dictionary tells the synonyms' parts of speech apart.
set(SKRIBON_SYNONYM_DICTIONARY /usr/share/hunspell/cs_CZ.dic)

set(SKRIBON_IMAGE_OUTPUTS
  ${SKRIBON_STATIC}/logo.png
  ${SKRIBON_STATIC}/loading.gif
  ${SKRIBON_STATIC}/avatars/skribon/skribon_klid.png
  ${SKRIBON_STATIC}/avatars/skribon/skribon_radost.png
  ${SKRIBON_STATIC}/avatars/skribon/skribon_premysli.png
  ${SKRIBON_STATIC}/avatars/skribon/skribon_uzasle.png
  ${SKRIBON_STATIC}/avatars/skribon/skribon_spi.png
  ${SKRIBON_STATIC}/avatars/skribon/skribon_ikona.png
  ${SKRIBON_STATIC}/avatars/skribon/skribon_mava.gif)
# The program's menu icon in the hicolor theme, from the same drawing.
set(SKRIBON_GENERATED_ICONS ${CMAKE_CURRENT_BINARY_DIR}/generated/icons)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND SKRIBON_IMAGE_OUTPUTS
       ${SKRIBON_GENERATED_ICONS}/hicolor/${size}x${size}/apps/beta-skribon.png)
endforeach()
add_custom_command(
  OUTPUT ${SKRIBON_IMAGE_OUTPUTS}
  COMMAND bash ${SKRIBON_TOOLS}/gen_images.sh ${SKRIBON_TOOLS}/art ${SKRIBON_STATIC}
          ${SKRIBON_GENERATED_ICONS}
  DEPENDS ${SKRIBON_TOOLS}/gen_images.sh ${SKRIBON_TOOLS}/art/skribon.svg.in
          ${SKRIBON_TOOLS}/art/logo.svg ${SKRIBON_TOOLS}/art/loading.svg.in
  COMMENT "Rendering the mascot, logo and loading images"
  VERBATIM)

set(SKRIBON_SOUND_OUTPUTS
  ${SKRIBON_STATIC}/sounds/enter.mp3
  ${SKRIBON_STATIC}/sounds/mezernik.mp3
  ${SKRIBON_STATIC}/sounds/pismeno1.mp3
  ${SKRIBON_STATIC}/sounds/pismeno2.mp3
  ${SKRIBON_STATIC}/sounds/pismeno3.mp3)
add_custom_command(
  OUTPUT ${SKRIBON_SOUND_OUTPUTS}
  COMMAND bash ${SKRIBON_TOOLS}/gen_sounds.sh ${SKRIBON_STATIC}/sounds
  DEPENDS ${SKRIBON_TOOLS}/gen_sounds.sh
  COMMENT "Synthesising the typewriter sounds"
  VERBATIM)

add_custom_command(
  OUTPUT ${SKRIBON_STATIC}/synonyms_cs.js
  COMMAND bash ${SKRIBON_TOOLS}/gen_synonyms.sh ${SKRIBON_THESAURUS} ${SKRIBON_STATIC}/synonyms_cs.js
          ${SKRIBON_SYNONYM_DICTIONARY}
  DEPENDS ${SKRIBON_TOOLS}/gen_synonyms.sh ${SKRIBON_THESAURUS} ${SKRIBON_SYNONYM_DICTIONARY}
  COMMENT "Generating the Czech synonyms from the thesaurus"
  VERBATIM)

add_custom_target(skribon_assets ALL
  DEPENDS ${SKRIBON_IMAGE_OUTPUTS} ${SKRIBON_SOUND_OUTPUTS} ${SKRIBON_STATIC}/synonyms_cs.js)
# The program serves them, so building it alone builds them too.
add_dependencies(skribon skribon_assets)
