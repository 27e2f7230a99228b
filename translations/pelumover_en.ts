<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Box</name>
    <message>
        <source>%1の保存を続行しますか。</source>
        <translation>Save %1?</translation>
    </message>
    <message>
        <source>%1は既に存在します。置き換えますか。</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>保存できませんでした。%1</source>
        <translation>Could not save %1</translation>
    </message>
    <message>
        <source>%1を開けませんでした。</source>
        <translation>Could not open %1.</translation>
    </message>
    <message>
        <source>クリップボードの画像を貼り付けられませんでした。</source>
        <translation>Could not paste the picture on the clipboard.</translation>
    </message>
    <message>
        <source>画像が画面より大きいため、画面に収まるよう縮小しますか。</source>
        <translation>The picture is larger than the screen. Shrink it to fit?</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。%1</source>
        <translation>Could not save the settings to %1</translation>
    </message>
    <message>
        <source>画像は変更されています。閉じる前に保存しますか。</source>
        <translation>The picture has changed. Save it before closing?</translation>
    </message>
    <message>
        <source>メモリが足りないため、操作を完了できませんでした。</source>
        <translation>There was not enough memory to finish.</translation>
    </message>
    <message>
        <source>作業の記録を保存できないため、記録を止めました。描画はこのまま続けられます。</source>
        <translation>The session record cannot be saved, so recording has stopped. You can go on painting.</translation>
    </message>
    <message>
        <source>前回の作業は正しく終了しませんでした。前回の絵を復元しますか。</source>
        <translation>The last session did not end properly. Bring back its picture?</translation>
    </message>
    <message>
        <source>タイムラプスを保存できませんでした。%1</source>
        <translation>The time-lapse could not be saved. %1</translation>
    </message>
    <message>
        <source>作業の記録がないため、タイムラプスを保存できません。記録を有効にしてください。</source>
        <translation>There is no session record, so no time-lapse can be saved. Switch recording on.</translation>
    </message>
</context>
<context>
    <name>Brush</name>
    <message>
        <source>通常</source>
        <translation>Plain pen</translation>
    </message>
    <message>
        <source>毛筆</source>
        <translation>Brush pen</translation>
    </message>
    <message>
        <source>にじみ1</source>
        <translation>Bleeding ink 1</translation>
    </message>
    <message>
        <source>にじみ2</source>
        <translation>Bleeding ink 2</translation>
    </message>
    <message>
        <source>回転</source>
        <translation>Circling dot</translation>
    </message>
    <message>
        <source>霧状1</source>
        <translation>Mist 1</translation>
    </message>
    <message>
        <source>霧状2</source>
        <translation>Mist 2</translation>
    </message>
    <message>
        <source>霧状3</source>
        <translation>Mist 3</translation>
    </message>
    <message>
        <source>虹</source>
        <translation>Rainbow</translation>
    </message>
    <message>
        <source>輪1</source>
        <translation>Rings 1</translation>
    </message>
    <message>
        <source>輪2</source>
        <translation>Rings 2</translation>
    </message>
    <message>
        <source>輪3</source>
        <translation>Rings 3</translation>
    </message>
    <message>
        <source>四角</source>
        <translation>Squares</translation>
    </message>
    <message>
        <source>縦縞</source>
        <translation>Vertical band</translation>
    </message>
    <message>
        <source>横縞</source>
        <translation>Horizontal band</translation>
    </message>
    <message>
        <source>縦線</source>
        <translation>Vertical lines</translation>
    </message>
    <message>
        <source>横線</source>
        <translation>Horizontal lines</translation>
    </message>
    <message>
        <source>右斜線</source>
        <translation>Rising diagonals</translation>
    </message>
    <message>
        <source>左斜線</source>
        <translation>Falling diagonals</translation>
    </message>
    <message>
        <source>縦波</source>
        <translation>Vertical wave</translation>
    </message>
    <message>
        <source>横波</source>
        <translation>Horizontal wave</translation>
    </message>
    <message>
        <source>十字</source>
        <translation>Crosses</translation>
    </message>
    <message>
        <source>斜十字</source>
        <translation>Diagonal crosses</translation>
    </message>
    <message>
        <source>星1</source>
        <translation>Stars 1</translation>
    </message>
    <message>
        <source>星2</source>
        <translation>Stars 2</translation>
    </message>
    <message>
        <source>星3</source>
        <translation>Stars 3</translation>
    </message>
    <message>
        <source>星4</source>
        <translation>Stars 4</translation>
    </message>
    <message>
        <source>紙吹雪</source>
        <translation>Confetti</translation>
    </message>
    <message>
        <source>水彩縦長</source>
        <translation>Watercolour, tall</translation>
    </message>
    <message>
        <source>水彩横長</source>
        <translation>Watercolour, wide</translation>
    </message>
    <message>
        <source>塗りつぶし用</source>
        <translation>For filling</translation>
    </message>
    <message>
        <source>放射</source>
        <translation>Rays</translation>
    </message>
    <message>
        <source>二重放射</source>
        <translation>Double rays</translation>
    </message>
    <message>
        <source>多重円</source>
        <translation>Many circles</translation>
    </message>
    <message>
        <source>立体格子</source>
        <translation>3D lattice</translation>
    </message>
    <message>
        <source>渦</source>
        <translation>Swirl</translation>
    </message>
    <message>
        <source>回転線</source>
        <translation>Turning line</translation>
    </message>
    <message>
        <source>ぼかし筆1</source>
        <translation>Blur brush 1</translation>
    </message>
    <message>
        <source>ぼかし筆2</source>
        <translation>Blur brush 2</translation>
    </message>
    <message>
        <source>モザイク筆</source>
        <translation>Mosaic brush</translation>
    </message>
    <message>
        <source>クレヨン</source>
        <translation>Crayon</translation>
    </message>
    <message>
        <source>混合色１</source>
        <translation>Mixed colours 1</translation>
    </message>
    <message>
        <source>混合色２</source>
        <translation>Mixed colours 2</translation>
    </message>
    <message>
        <source>混合色３</source>
        <translation>Mixed colours 3</translation>
    </message>
    <message>
        <source>同心円</source>
        <translation>Concentric circles</translation>
    </message>
    <message>
        <source>二重同心円</source>
        <translation>Double concentric circles</translation>
    </message>
</context>
<context>
    <name>ColourMode</name>
    <message>
        <source>単色</source>
        <translation>Single colour</translation>
    </message>
    <message>
        <source>色変化</source>
        <translation>Changing colour</translation>
    </message>
    <message>
        <source>ランダム</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>連続1</source>
        <translation>Colour walk 1</translation>
    </message>
    <message>
        <source>連続2</source>
        <translation>Colour walk 2</translation>
    </message>
    <message>
        <source>連続3</source>
        <translation>Colour walk 3</translation>
    </message>
    <message>
        <source>連続4</source>
        <translation>Colour walk 4</translation>
    </message>
    <message>
        <source>水墨1</source>
        <translation>Ink wash 1</translation>
    </message>
    <message>
        <source>水墨2</source>
        <translation>Ink wash 2</translation>
    </message>
    <message>
        <source>水墨3</source>
        <translation>Ink wash 3</translation>
    </message>
    <message>
        <source>色取得</source>
        <translation>Pick colour</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>すべてのファイル (*.*)|*.*|</source>
        <translation>All files (*.*)|*.*|</translation>
    </message>
    <message>
        <source>すべてのファイル (*.*)|*.*|tgaファイル (*.tga)|*.tga|heicファイル (*.heic;*.heif)|*.heic;*.heif|avifファイル (*.avif)|*.avif|jxlファイル (*.jxl)|*.jxl|svgファイル (*.svg)|*.svg|</source>
        <translation>All files (*.*)|*.*|TGA files (*.tga)|*.tga|HEIC files (*.heic;*.heif)|*.heic;*.heif|AVIF files (*.avif)|*.avif|JPEG XL files (*.jxl)|*.jxl|SVG files (*.svg)|*.svg|</translation>
    </message>
    <message>
        <source>すべてのファイル (*.*)|*.*|bmpファイル (*.bmp)|*.bmp|jpgファイル (*.jpg)|*.jpg</source>
        <translation>All files (*.*)|*.*|BMP files (*.bmp)|*.bmp|JPEG files (*.jpg)|*.jpg</translation>
    </message>
    <message>
        <source>pngファイル (*.png)|*.png|すべてのファイル (*.*)|*.*|</source>
        <translation>PNG files (*.png)|*.png|All files (*.*)|*.*|</translation>
    </message>
    <message>
        <source>webpファイル (*.webp)|*.webp|すべてのファイル (*.*)|*.*|</source>
        <translation>WebP files (*.webp)|*.webp|All files (*.*)|*.*|</translation>
    </message>
    <message>
        <source>mp4ファイル (*.mp4)|*.mp4|webmファイル (*.webm)|*.webm|webpファイル (*.webp)|*.webp|gifファイル (*.gif)|*.gif|すべてのファイル (*.*)|*.*|</source>
        <translation>MP4 files (*.mp4)|*.mp4|WebM files (*.webm)|*.webm|WebP files (*.webp)|*.webp|GIF files (*.gif)|*.gif|All files (*.*)|*.*|</translation>
    </message>
</context>
<context>
    <name>Filter</name>
    <message>
        <source>白黒化1</source>
        <translation>Greyscale 1</translation>
    </message>
    <message>
        <source>白黒化2</source>
        <translation>Greyscale 2</translation>
    </message>
    <message>
        <source>白黒化3</source>
        <translation>Greyscale 3</translation>
    </message>
    <message>
        <source>白黒化4</source>
        <translation>Greyscale 4</translation>
    </message>
    <message>
        <source>拡大1</source>
        <translation>Enlarge 1</translation>
    </message>
    <message>
        <source>拡大2</source>
        <translation>Enlarge 2</translation>
    </message>
    <message>
        <source>水墨1</source>
        <translation>Ink wash 1</translation>
    </message>
    <message>
        <source>水墨2</source>
        <translation>Ink wash 2</translation>
    </message>
    <message>
        <source>赤化1</source>
        <translation>Redder 1</translation>
    </message>
    <message>
        <source>赤化2</source>
        <translation>Redder 2</translation>
    </message>
    <message>
        <source>緑化1</source>
        <translation>Greener 1</translation>
    </message>
    <message>
        <source>緑化2</source>
        <translation>Greener 2</translation>
    </message>
    <message>
        <source>青化1</source>
        <translation>Bluer 1</translation>
    </message>
    <message>
        <source>青化2</source>
        <translation>Bluer 2</translation>
    </message>
    <message>
        <source>黄化1</source>
        <translation>Yellower 1</translation>
    </message>
    <message>
        <source>黄化2</source>
        <translation>Yellower 2</translation>
    </message>
    <message>
        <source>ｾﾋﾟｱ化1</source>
        <translation>Sepia 1</translation>
    </message>
    <message>
        <source>ｾﾋﾟｱ化2</source>
        <translation>Sepia 2</translation>
    </message>
    <message>
        <source>非鮮明</source>
        <translation>Soften</translation>
    </message>
    <message>
        <source>鮮明</source>
        <translation>Sharpen</translation>
    </message>
    <message>
        <source>ぼかし1</source>
        <translation>Blur 1</translation>
    </message>
    <message>
        <source>ぼかし2</source>
        <translation>Blur 2</translation>
    </message>
    <message>
        <source>ぼかし3</source>
        <translation>Blur 3</translation>
    </message>
    <message>
        <source>色反転</source>
        <translation>Invert colours</translation>
    </message>
    <message>
        <source>明1</source>
        <translation>Lighter 1</translation>
    </message>
    <message>
        <source>明2</source>
        <translation>Lighter 2</translation>
    </message>
    <message>
        <source>暗1</source>
        <translation>Darker 1</translation>
    </message>
    <message>
        <source>暗2</source>
        <translation>Darker 2</translation>
    </message>
    <message>
        <source>縮小</source>
        <translation>Shrink</translation>
    </message>
    <message>
        <source>左右反転</source>
        <translation>Mirror</translation>
    </message>
    <message>
        <source>右90度回転</source>
        <translation>Turn 90° right</translation>
    </message>
    <message>
        <source>左90度回転</source>
        <translation>Turn 90° left</translation>
    </message>
    <message>
        <source>180度回転</source>
        <translation>Turn 180°</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>メニュー</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>画像処理</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>色選択</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>描画筆選択</source>
        <translation>Brush</translation>
    </message>
    <message>
        <source>筆太さ</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>jpg保存</source>
        <translation>Save JPEG</translation>
    </message>
    <message>
        <source>画像開く</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>bmp完全保存</source>
        <translation>Save full BMP</translation>
    </message>
    <message>
        <source>png保存</source>
        <translation>Save PNG</translation>
    </message>
    <message>
        <source>webp保存</source>
        <translation>Save WebP</translation>
    </message>
    <message>
        <source>背景変更</source>
        <translation>Colour background</translation>
    </message>
    <message>
        <source>背景黒</source>
        <translation>Black background</translation>
    </message>
    <message>
        <source>背景白</source>
        <translation>White background</translation>
    </message>
    <message>
        <source>前景消去</source>
        <translation>Clear drawing</translation>
    </message>
    <message>
        <source>文字挿入</source>
        <translation>Insert text</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>やり直し</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>画像コピー</source>
        <translation>Copy image</translation>
    </message>
    <message>
        <source>画像貼り付け</source>
        <translation>Paste image</translation>
    </message>
    <message>
        <source>タイムラプス保存</source>
        <translation>Save time-lapse</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>赤</source>
        <translation>R</translation>
    </message>
    <message>
        <source>緑</source>
        <translation>G</translation>
    </message>
    <message>
        <source>青</source>
        <translation>B</translation>
    </message>
    <message>
        <source>入力完了</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>タイムラプスを保存しています…</source>
        <translation>Saving the time-lapse…</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>前回の絵を復元しています…</source>
        <translation>Bringing back the last picture…</translation>
    </message>
</context>
</TS>
