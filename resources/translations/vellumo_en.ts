<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="smartRemove">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="lineRemove">
        <source>Lines</source>
        <translation>Lines</translation>
    </message>
    <message id="zoom">
        <source>Move</source>
        <translation>Move</translation>
    </message>
    <message id="brush">
        <source>Brush</source>
        <translation>Brush</translation>
    </message>
    <message id="eraser">
        <source>Eraser</source>
        <translation>Eraser</translation>
    </message>
    <message id="smartMark">
        <source>Smart</source>
        <translation>Smart</translation>
    </message>
    <message id="straightLineRemove">
        <source>Straight</source>
        <translation>Straight</translation>
    </message>
    <message id="curveLineRemove">
        <source>Curved</source>
        <translation>Curved</translation>
    </message>
    <message id="error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="confirm">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="alert">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="TryOtherAlgorithm">
        <source>Not quite right? Tap here for another result.</source>
        <translation>Not quite right? Tap here for another result.</translation>
    </message>
    <message id="saveToAlbums">
        <source>Save to Photos</source>
        <translation>Save to Photos</translation>
    </message>
    <message id="savePhotoSuccessInfo">
        <source>Saved to Photos</source>
        <translation>Saved to Photos</translation>
    </message>
    <message id="alertSavePhotoString">
        <source>Your repairs are lost if you leave without saving. Save the photo?</source>
        <translation>Your repairs are lost if you leave without saving. Save the photo?</translation>
    </message>
    <message id="save">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="notSave">
        <source>Don't save</source>
        <translation>Don't save</translation>
    </message>
    <message id="size">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="deleteOperation">
        <source>Remove the last edit? Its history is deleted and cannot be reopened.</source>
        <translation>Remove the last edit? Its history is deleted and cannot be reopened.</translation>
    </message>
    <message id="yes">
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message id="no">
        <source>No</source>
        <translation>No</translation>
    </message>
    <message id="recentEdit">
        <source>Recent edit</source>
        <translation>Recent edit</translation>
    </message>
</context>
</TS>
