# Fails when a core source includes a header of Qt Gui, Widgets, Charts or PrintSupport.
file(GLOB_RECURSE sources ${ROOT}/model/* ${ROOT}/zonefile/* ${ROOT}/analysis/* ${ROOT}/logger/*
     ${ROOT}/workbook/*)
set(forbidden "#[ \t]*include[ \t]*[<\"](QtGui|QtWidgets|QtCharts|QtPrintSupport)[/>\"]")
foreach(file IN LISTS sources)
    file(STRINGS ${file} hits REGEX "${forbidden}")
    if(hits)
        message(FATAL_ERROR "${file} includes a user-interface header: ${hits}")
    endif()
endforeach()
