<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name></name>
    <message id="smartRemove">
        <source>Remove</source>
        <translation>إزالة</translation>
    </message>
    <message id="lineRemove">
        <source>Lines</source>
        <translation>خطوط</translation>
    </message>
    <message id="zoom">
        <source>Move</source>
        <translation>تحريك</translation>
    </message>
    <message id="brush">
        <source>Brush</source>
        <translation>فرشاة</translation>
    </message>
    <message id="eraser">
        <source>Eraser</source>
        <translation>ممحاة</translation>
    </message>
    <message id="smartMark">
        <source>Smart</source>
        <translation>ذكي</translation>
    </message>
    <message id="straightLineRemove">
        <source>Straight</source>
        <translation>مستقيم</translation>
    </message>
    <message id="curveLineRemove">
        <source>Curved</source>
        <translation>منحني</translation>
    </message>
    <message id="error">
        <source>Error</source>
        <translation>خطأ</translation>
    </message>
    <message id="confirm">
        <source>OK</source>
        <translation>حسنًا</translation>
    </message>
    <message id="alert">
        <source>Note</source>
        <translation>تنبيه</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message id="TryOtherAlgorithm">
        <source>Not quite right? Tap here for another result.</source>
        <translation>ليست النتيجة المطلوبة؟ اضغط هنا للحصول على نتيجة أخرى.</translation>
    </message>
    <message id="saveToAlbums">
        <source>Save to Photos</source>
        <translation>حفظ في الصور</translation>
    </message>
    <message id="savePhotoSuccessInfo">
        <source>Saved to Photos</source>
        <translation>تم الحفظ في الصور</translation>
    </message>
    <message id="alertSavePhotoString">
        <source>Your repairs are lost if you leave without saving. Save the photo?</source>
        <translation>ستفقد التعديلات إذا غادرت دون حفظ. هل تريد حفظ الصورة؟</translation>
    </message>
    <message id="save">
        <source>Save</source>
        <translation>حفظ</translation>
    </message>
    <message id="notSave">
        <source>Don't save</source>
        <translation>عدم الحفظ</translation>
    </message>
    <message id="size">
        <source>Size</source>
        <translation>الحجم</translation>
    </message>
    <message id="deleteOperation">
        <source>Remove the last edit? Its history is deleted and cannot be reopened.</source>
        <translation>هل تريد إزالة آخر تعديل؟ سيُحذف سجله ولا يمكن فتحه مرة أخرى.</translation>
    </message>
    <message id="yes">
        <source>Yes</source>
        <translation>نعم</translation>
    </message>
    <message id="no">
        <source>No</source>
        <translation>لا</translation>
    </message>
    <message id="recentEdit">
        <source>Recent edit</source>
        <translation>آخر تعديل</translation>
    </message>
</context>
</TS>
