# Blowfish and RIPEMD-256 come from Crypto++.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
target_link_libraries(${target} PUBLIC PkgConfig::CRYPTOPP)
