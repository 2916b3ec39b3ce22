# The front end: type-check and Vite build of web/ into MORVANE_WEB_DIST, which
# the asset embed step turns into the program's four embedded files. The build
# fails when its output is not exactly those four files. Output stays in the
# build folder; web/node_modules comes from `npm ci` (scripts/setup).
set(MORVANE_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
if(NOT DEFINED MORVANE_WEB_DIST)
  set(MORVANE_WEB_DIST ${CMAKE_BINARY_DIR}/web/dist CACHE PATH "Front-end build output that the program embeds")
endif()
set(MORVANE_WEB_FONT /usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf CACHE FILEPATH
    "Upright variable Inter (Debian fonts-inter-variable), from which the embedded font is cut")
# Debian's own Python, which has python3-fonttools (a python3 earlier on PATH may not).
set(MORVANE_FONT_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with fontTools, for cutting the page's font")

# The page's font: the subset of the Debian font that the page writes in
# (web/build/subset_font.py), made at build time, the same bytes every time.
# Every custom command makes its own output folder: Ninja makes it, the
# Makefile generator does not.
set(MORVANE_WEB_FONT_SUBSET ${CMAKE_BINARY_DIR}/web/font/InterVariable.ttf)
add_custom_command(
  OUTPUT ${MORVANE_WEB_FONT_SUBSET}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/web/font
  COMMAND ${MORVANE_FONT_PYTHON} ${MORVANE_WEB_DIR}/build/subset_font.py ${MORVANE_WEB_FONT} ${MORVANE_WEB_FONT_SUBSET}
  DEPENDS ${MORVANE_WEB_DIR}/build/subset_font.py ${MORVANE_WEB_FONT}
  COMMENT "Front end: the page's font, cut from ${MORVANE_WEB_FONT}"
  VERBATIM)

find_program(MORVANE_NPM npm REQUIRED)

file(GLOB_RECURSE MORVANE_WEB_INPUTS CONFIGURE_DEPENDS
  ${MORVANE_WEB_DIR}/src/* ${MORVANE_WEB_DIR}/build/*.ts)
list(APPEND MORVANE_WEB_INPUTS
  ${MORVANE_WEB_DIR}/index.html ${MORVANE_WEB_DIR}/vite.config.ts ${MORVANE_WEB_DIR}/tsconfig.json
  ${MORVANE_WEB_DIR}/package-lock.json ${CMAKE_SOURCE_DIR}/src/core/product.h ${MORVANE_WEB_FONT_SUBSET})

set(MORVANE_WEB_STAMP ${CMAKE_BINARY_DIR}/web/dist.stamp)
add_custom_command(
  OUTPUT ${MORVANE_WEB_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/web ${MORVANE_WEB_DIST}
  COMMAND ${CMAKE_COMMAND} -E env MORVANE_FONT_FILE=${MORVANE_WEB_FONT_SUBSET}
          ${MORVANE_NPM} --prefix ${MORVANE_WEB_DIR} run --silent build --
          --outDir ${MORVANE_WEB_DIST} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${MORVANE_WEB_STAMP}
  DEPENDS ${MORVANE_WEB_INPUTS}
  WORKING_DIRECTORY ${MORVANE_WEB_DIR}
  COMMENT "Front end: type-check and Vite build into ${MORVANE_WEB_DIST}"
  VERBATIM)
add_custom_target(morvane_web ALL DEPENDS ${MORVANE_WEB_STAMP})
