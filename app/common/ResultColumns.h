// The result list's five columns, as both dialogs show them: title, width and alignment.
// The widths are pixels of the original dialog font (8 points, whose dialog base units are
// 6 by 13 pixels); a dialog drawn with another font scales them as it scales its layout.
#pragma once

struct ResultColumn {
    const char* title;
    int width;
    bool rightAligned;
};

class ResultColumns {
public:
    enum Index { kId, kFolder, kFile, kSize, kHash, kCount };
    // The horizontal dialog base unit the widths were measured with.
    static constexpr int kWidthBaseX = 6;
    static constexpr ResultColumn kColumns[kCount] = {
        {"Id", 45, true},     {"Dossier", 100, false}, {"Fichier", 195, false},
        {"Taille", 70, true}, {"Hash", 210, false},
    };
};
