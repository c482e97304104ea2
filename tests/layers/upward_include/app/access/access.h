#pragma once

// The root's header, which only the root may take.
int rootValue();
