#include "batch_operations.hpp"
