#pragma once

#include "seven_zip_abi.h"

#include <atomic>
#include <initializer_list>

// Reference counting and interface lookup for the objects this program hands
// to the archive library. Interface is the most derived interface of a single
// inheritance chain; ids lists every interface of that chain.
template <class Interface>
class ComObject : public Interface {
public:
    sz::ULONG SZ_CALL AddRef() override { return ++refs_; }
    sz::ULONG SZ_CALL Release() override
    {
        const sz::ULONG left = --refs_;
        if (left == 0)
            destroy();
        return left;
    }

protected:
    sz::HRESULT queryFrom(std::initializer_list<const sz::GUID*> ids, const sz::GUID& iid, void** object)
    {
        if (!object)
            return sz::HR_INVALIDARG;
        *object = nullptr;
        if (iid == sz::IID_IUnknown) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return sz::HR_OK;
        }
        for (const sz::GUID* id : ids) {
            if (iid == *id) {
                *object = static_cast<Interface*>(this);
                AddRef();
                return sz::HR_OK;
            }
        }
        return sz::HR_NOINTERFACE;
    }
    virtual void destroy() = 0;

private:
    std::atomic<sz::ULONG> refs_ {1}; // the creator holds the first reference
};
