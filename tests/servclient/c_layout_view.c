/* Compiled as C: what a C compiler makes of the client's header. */

#ifdef __cplusplus
#error "this file must be compiled as C"
#endif

#include <ov/servclient.h>

#include "c_layout_fields.h"

#define OV_SIZE_OF(T) sizeof(T),
#define OV_OFFSET_OF(T, f) offsetof(T, f),

const size_t ovCLayout[] = {OV_C_LAYOUT(OV_SIZE_OF, OV_OFFSET_OF)};
const size_t ovCLayoutCount = sizeof ovCLayout / sizeof ovCLayout[0];
