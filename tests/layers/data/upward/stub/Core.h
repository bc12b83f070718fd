// The archive core.
#pragma once
