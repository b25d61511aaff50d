#include "scene/SysPartFactory.h"

// No part kind exists yet: every record creates nothing.
SysPart* CreateSysPart(ScriptScene&, int32_t, int32_t, int32_t, uint32_t) { return nullptr; }
