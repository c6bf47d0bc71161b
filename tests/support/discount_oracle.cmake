# velkor_discount_oracle: the header-only reference for the calculation
# (discount_oracle.h) and GMP's C++ rationals under it. Included by the tests
# and by the fuzz targets, which the fuzz preset builds without the tests.
if(NOT TARGET velkor_discount_oracle)
    find_path(VELKOR_GMPXX_INCLUDE_DIR gmpxx.h REQUIRED)
    find_library(VELKOR_GMPXX_LIBRARY gmpxx REQUIRED)
    find_library(VELKOR_GMP_LIBRARY gmp REQUIRED)
    add_library(velkor_discount_oracle INTERFACE)
    target_include_directories(velkor_discount_oracle SYSTEM INTERFACE ${VELKOR_GMPXX_INCLUDE_DIR})
    target_include_directories(velkor_discount_oracle INTERFACE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(velkor_discount_oracle
        INTERFACE velkor_calculation ${VELKOR_GMPXX_LIBRARY} ${VELKOR_GMP_LIBRARY})
endif()
