# The program's icon and the tool bar's own icons are drawn as SVG and rendered to PNG here, so
# that the program shows them without Qt's SVG module. The PNGs go into the program's resources
# as :/icons/<size>/<name>.png; the installed program icon is taken from the same files.

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the icons; "
                        "scripts/ensure-packages installs it.")
endif()

set(KORVANE_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(KORVANE_APP_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/icons/${KORVANE_APP_ID}.svg)
set(KORVANE_APP_ICON_SIZES 16 32 48 256)
set(KORVANE_TOOLBAR_ICON_SIZES 24 48)

# Renders `svg` at each of `sizes` and appends the PNGs' paths to the list `outputs`.
function(korvane_render_icon svg sizes outputs)
    get_filename_component(name ${svg} NAME_WLE)
    set(pngs ${${outputs}})
    foreach(size IN LISTS sizes)
        set(png ${KORVANE_ICON_DIR}/${size}/${name}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVANE_ICON_DIR}/${size}
            COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
            DEPENDS ${svg}
            COMMENT "Rendering ${name} at ${size} pixels"
            VERBATIM)
        list(APPEND pngs ${png})
    endforeach()
    set(${outputs} ${pngs} PARENT_SCOPE)
endfunction()

set(KORVANE_ICON_PNGS)
korvane_render_icon(${KORVANE_APP_ICON_SVG} "${KORVANE_APP_ICON_SIZES}" KORVANE_ICON_PNGS)
file(GLOB KORVANE_TOOLBAR_SVGS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/icons/*.svg)
foreach(svg IN LISTS KORVANE_TOOLBAR_SVGS)
    korvane_render_icon(${svg} "${KORVANE_TOOLBAR_ICON_SIZES}" KORVANE_ICON_PNGS)
endforeach()

qt_add_resources(korvane_ui korvane_icons PREFIX /icons BASE ${KORVANE_ICON_DIR}
                 FILES ${KORVANE_ICON_PNGS})
