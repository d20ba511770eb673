# Included into libmpg123's own CMake project right after its project() call: that project calls
# check_type_size without including its module, which only a native build happens to have loaded before.
include(CheckTypeSize)
