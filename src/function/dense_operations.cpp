#include "dense_operations.hpp"
