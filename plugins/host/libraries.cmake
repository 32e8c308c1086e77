#Plug - in modules are opened with dlopen.
target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
