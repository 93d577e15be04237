// The seam's test service as a program of its own; its body (tests/contract/test_service.h)
// runs under the simulated dispatcher too.
#include "tests/contract/test_service.h"

int wmain() { return test_service::Run(); }
