// SPDX-License-Identifier: MIT
#pragma once

// The text utilities and the path globals, in one include.
#include "CaseFold.h"
#include "IntegerText.h"
#include "ModulePath.h"
#include "TextEdit.h"
#include "TextEncoding.h"
#include "TextSearch.h"
