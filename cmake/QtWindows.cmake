# trondel_qt_ao_lado(<target>)
# Windows: puts beside the program what it needs of Qt to start, as the installer lays it out: the
# DLLs, the Windows platform plugin and style, qt.conf and Qt's Portuguese catalogue from the build
# machine (Debian's qt6-translations-l10n; .qm files are the same everywhere).
function(trondel_qt_ao_lado alvo)
  set(dlls)
  foreach(m Core Gui Widgets)
    list(APPEND dlls "${TRONDEL_WIN_QT}/bin/Qt6${m}.dll")
  endforeach()
  if(TARGET Qt6::Test AND alvo MATCHES "^test_")
    list(APPEND dlls "${TRONDEL_WIN_QT}/bin/Qt6Test.dll")
  endif()
  set(catalogo /usr/share/qt6/translations/qtbase_pt_BR.qm)
  if(NOT EXISTS ${catalogo})
    message(FATAL_ERROR "${catalogo} missing: install qt6-translations-l10n (scripts/deps.sh does)")
  endif()
  add_custom_command(TARGET ${alvo} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} $<TARGET_FILE_DIR:${alvo}>
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${alvo}>/platforms
            $<TARGET_FILE_DIR:${alvo}>/styles $<TARGET_FILE_DIR:${alvo}>/translations
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${TRONDEL_WIN_QT}/plugins/platforms/qwindows.dll"
            $<TARGET_FILE_DIR:${alvo}>/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${TRONDEL_WIN_QT}/plugins/styles/qwindowsvistastyle.dll"
            $<TARGET_FILE_DIR:${alvo}>/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${catalogo} $<TARGET_FILE_DIR:${alvo}>/translations
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf
            $<TARGET_FILE_DIR:${alvo}>
    VERBATIM)
endfunction()
