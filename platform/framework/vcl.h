#pragma once
// The framework layer in one include.
#include "platform/framework/classes.h"
#include "platform/framework/closure.h"
#include "platform/framework/dialogs.h"
#include "platform/framework/form_stream.h"
#include "platform/framework/forms.h"
#include "platform/framework/graphics.h"
#include "platform/framework/sysutils.h"
#include "platform/framework/typinfo.h"
