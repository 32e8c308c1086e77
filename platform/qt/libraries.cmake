# Registered message numbers come from Qt's event types (Qt Core); the clipboard is Qt Gui's.
find_package(Qt6 REQUIRED COMPONENTS Core Gui)
target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui)
