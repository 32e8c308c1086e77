# The idle tasks run on a timer of the application's event loop (Qt Core only).
find_package(Qt6 REQUIRED COMPONENTS Core)
target_link_libraries(${target} PUBLIC Qt6::Core)
