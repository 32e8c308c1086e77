# Docks, strips, buttons and the blended drawing are Qt Widgets; the renderer's name asks Qt Gui's
# OpenGL context.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PUBLIC Qt6::Widgets)
# Whether windows are composited is asked of the X server (the owner of _NET_WM_CM_S0).
find_library(QUORIX_XCB_LIBRARY xcb REQUIRED)
target_link_libraries(${target} PRIVATE ${QUORIX_XCB_LIBRARY})
