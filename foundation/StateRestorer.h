#pragma once

#include <cstddef>

/** A processor that says whether it took a saved state. JUCE's setStateInformation gives no
    answer; a format whose host asks for one (a CLAP host's state load) reads it from here. */
class StateRestorer
{
public:
    /** Applies a state that getStateInformation wrote. Anything else (empty, cut short, another
        product's) changes nothing and gives false. */
    virtual bool restoreState (const void* data, size_t size) = 0;

protected:
    ~StateRestorer() = default;
};
