# Font files built into tarvex_theme, read through fonts/embedded_fonts.hpp, which names each
# file's family. Included from theme/CMakeLists.txt after tarvex_theme is defined.
include(Embed)

set(tarvex_font_packages "${PROJECT_SOURCE_DIR}/node_modules")
set(tarvex_font_files
    "Geist-Regular.ttf=geist/dist/fonts/geist-sans/Geist-Regular.ttf"
    "GeistMono-Regular.ttf=geist/dist/fonts/geist-mono/GeistMono-Regular.ttf"
    "bootstrap-icons.woff=bootstrap-icons/font/fonts/bootstrap-icons.woff"
    "MonaspaceArgon-Regular.woff=@fontsource/monaspace-argon/files/monaspace-argon-latin-400-normal.woff"
    "MonaspaceKrypton-Regular.woff=@fontsource/monaspace-krypton/files/monaspace-krypton-latin-400-normal.woff"
    "MonaspaceNeon-Regular.woff=@fontsource/monaspace-neon/files/monaspace-neon-latin-400-normal.woff"
    "MonaspaceRadon-Regular.woff=@fontsource/monaspace-radon/files/monaspace-radon-latin-400-normal.woff"
    "MonaspaceXenon-Regular.woff=@fontsource/monaspace-xenon/files/monaspace-xenon-latin-400-normal.woff"
    "CourierPrime-Regular.ttf=@expo-google-fonts/courier-prime/400Regular/CourierPrime_400Regular.ttf"
    "CourierPrime-Bold.ttf=@expo-google-fonts/courier-prime/700Bold/CourierPrime_700Bold.ttf"
    "CourierPrime-Italic.ttf=@expo-google-fonts/courier-prime/400Regular_Italic/CourierPrime_400Regular_Italic.ttf"
    "CourierPrime-BoldItalic.ttf=@expo-google-fonts/courier-prime/700Bold_Italic/CourierPrime_700Bold_Italic.ttf"
    "DepartureMono-Regular.otf=@proj-airi/font-departure-mono/dist/files/DepartureMono-Regular.otf"
    "FiraMono-Regular.ttf=@expo-google-fonts/fira-mono/400Regular/FiraMono_400Regular.ttf"
    "FiraMono-Medium.ttf=@expo-google-fonts/fira-mono/500Medium/FiraMono_500Medium.ttf"
    "FiraMono-Bold.ttf=@expo-google-fonts/fira-mono/700Bold/FiraMono_700Bold.ttf"
    "Lilex-Regular.woff=@fontsource/lilex/files/lilex-latin-400-normal.woff"
    "VT323-Regular.ttf=@expo-google-fonts/vt323/400Regular/VT323_400Regular.ttf"
    "Geist-Light.ttf=geist/dist/fonts/geist-sans/Geist-Light.ttf"
    "Geist-Bold.ttf=geist/dist/fonts/geist-sans/Geist-Bold.ttf")

set(tarvex_font_embeds "")
foreach(entry IN LISTS tarvex_font_files)
    string(FIND "${entry}" "=" equals)
    string(SUBSTRING "${entry}" 0 ${equals} name)
    math(EXPR path_start "${equals} + 1")
    string(SUBSTRING "${entry}" ${path_start} -1 relative)
    set(path "${tarvex_font_packages}/${relative}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "font file ${relative} missing under ${tarvex_font_packages}: run scripts/bootstrap")
    endif()
    list(APPEND tarvex_font_embeds "${name}=${path}")
endforeach()

tarvex_embed(tarvex_theme_fonts SYMBOL tarvex_theme_fonts FILES ${tarvex_font_embeds})
target_link_libraries(tarvex_theme PRIVATE tarvex_theme_fonts)
