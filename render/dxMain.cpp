/*
 * Holds a Direct3D object made by a replaceable factory, and from it creates HAL devices on a
 * window and asks the default adapter about texture formats. CreateDirect3D must succeed first:
 * until then CreateDevice fails, FillPresentParameters returns zeroed parameters and every format
 * is reported missing. FillPresentParameters also stores the adapter's display mode.
 * LacksTextureFormat checks formats against that stored mode, so it needs CreateDevice or
 * FillPresentParameters to have run before it.
 */
#include "render/dxMain.h"

#include "render/dxDevice8.h"

dxMain::dxMain() : dxMain(Direct3DCreate8) {}

dxMain::dxMain(Direct3DFactory factory) : factory(std::move(factory)) {}

dxMain::~dxMain() = default;

HRESULT dxMain::CreateDirect3D() {
    // Calling this again replaces the held object. A null factory, or a factory that returns null,
    // leaves no object and gives E_FAIL.
    direct3D.reset(factory ? factory(D3D_SDK_VERSION) : nullptr);
    return direct3D ? D3D_OK : E_FAIL;
}

HRESULT dxMain::CreateDevice(HWND window, bool windowed, std::unique_ptr<dxDevice8>& out) {
    if (!direct3D) {
        return E_FAIL;
    }
    out = std::make_unique<dxDevice8>();
    FillPresentParameters(windowed);
    IDirect3DDevice8* created = nullptr;
    // The window is passed as the focus window, and vertices are processed in software on the
    // hardware device.
    const HRESULT result = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParameters, &created);
    if (FAILED(result) || created == nullptr) {
        return E_FAIL;
    }
    out->SetDevice(created);
    return D3D_OK;
}

D3DPRESENT_PARAMETERS dxMain::FillPresentParameters(bool windowed) {
    presentParameters = D3DPRESENT_PARAMETERS{};
    if (!direct3D) {
        return presentParameters;
    }
    // The back buffer takes the desktop's current format, so the mode read here is also what later
    // format checks compare against.
    direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode);
    presentParameters.BackBufferFormat = displayMode.Format;
    presentParameters.BackBufferCount = 1;
    presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // With no device window, Direct3D uses the focus window passed to CreateDevice.
    presentParameters.hDeviceWindow = nullptr;
    presentParameters.Windowed = windowed ? TRUE : FALSE;
    // Direct3D creates a 16-bit depth buffer together with the device.
    presentParameters.EnableAutoDepthStencil = TRUE;
    presentParameters.AutoDepthStencilFormat = D3DFMT_D16;
    return presentParameters;
}

bool dxMain::LacksTextureFormat(D3DFORMAT format) {
    if (!direct3D) {
        return true;
    }
    return direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, displayMode.Format, 0, D3DRTYPE_TEXTURE,
                                       format) != D3D_OK;
}

PageDepth ChoosePageDepth(dxMain& context) {
    // When the adapter refuses D3DFMT_X8R8G8B8 textures, LacksTextureFormat returns true and pages
    // drop to 16 bits.
    return context.LacksTextureFormat(D3DFMT_X8R8G8B8) ? PageDepth::Bits16 : PageDepth::Bits32;
}
