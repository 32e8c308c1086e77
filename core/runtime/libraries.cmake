# Fibers run on Boost.Context.
find_package(Boost 1.74 REQUIRED COMPONENTS context)
target_link_libraries(${target} PUBLIC Boost::context)
