# Outside libraries of the core framework.
find_package(Boost 1.74 REQUIRED COMPONENTS context)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(${target} PUBLIC Boost::context ZLIB::ZLIB JPEG::JPEG PNG::PNG)
