// A small library built twice for the module list's word "self": both builds define
// tessaly_bind_value, and each points at it from its data through a relocation that the dynamic
// loader binds by name, as a speech voice's tables do. Which definition the pointer holds shows
// where the library bound its own name.
extern "C" {
__attribute__((visibility("default"))) int tessaly_bind_value = TESSALY_BIND_VALUE;
__attribute__((visibility("default"))) int* tessaly_bind_pointer = &tessaly_bind_value;
}
