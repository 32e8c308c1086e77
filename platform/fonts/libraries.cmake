# Faces by family: fontconfig.
find_package(Fontconfig REQUIRED)
target_link_libraries(${target} PRIVATE Fontconfig::Fontconfig)
