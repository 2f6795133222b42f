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
    <message id="ResultCounter">
        <extracomment>Which of the repair request's results is shown, of how many there can be: %1 the result, %2 the most.</extracomment>
        <source>%1 / %2</source>
        <translation>%1 / %2</translation>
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
    <message id="howtouse">
        <source>How to use</source>
        <translation>How to use</translation>
    </message>
    <message id="feedback">
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message id="recommend">
        <source>Recommend Vellumo</source>
        <translation>Recommend Vellumo</translation>
    </message>
    <message id="review">
        <source>Write a review</source>
        <translation>Write a review</translation>
    </message>
    <message id="settingTitle">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="supportEmail">
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message id="MailHeaderString">
        <source>Tell us what happened, or what you would like</source>
        <translation>Tell us what happened, or what you would like</translation>
    </message>
    <message id="dontSendMail">
        <source>No mail program is set up on this computer.</source>
        <translation>No mail program is set up on this computer.</translation>
    </message>
    <message id="dontshowagain">
        <source>Don't show again</source>
        <translation>Don't show again</translation>
    </message>
    <message id="skip">
        <source>Skip</source>
        <translation>Skip</translation>
    </message>
    <message id="newexperience">
        <source>Three ways to erase what does not belong</source>
        <translation>Three ways to erase what does not belong</translation>
    </message>
    <message id="newFunctionIntroduction">
        <source>Smart mark: one rough stroke picks the whole object</source>
        <translation>Smart mark: one rough stroke picks the whole object</translation>
    </message>
    <message id="removeObj_tourial_title">
        <source>Remove objects</source>
        <translation>Remove objects</translation>
    </message>
    <message id="removeObj_tourial_step_1">
        <source>Tap Remove in the toolbar</source>
        <translation>Tap Remove in the toolbar</translation>
    </message>
    <message id="removeObj_tourial_step_2">
        <source>Choose the brush and set its size</source>
        <translation>Choose the brush and set its size</translation>
    </message>
    <message id="removeObj_tourial_step_3">
        <source>Paint over what should go</source>
        <translation>Paint over what should go</translation>
    </message>
    <message id="removeObj_tourial_step_4">
        <source>Press GO</source>
        <translation>Press GO</translation>
    </message>
    <message id="removeObj_tourial_step_5">
        <source>Try another result, or keep this one</source>
        <translation>Try another result, or keep this one</translation>
    </message>
    <message id="removeLine_tourial_title">
        <source>Remove wires and lines</source>
        <translation>Remove wires and lines</translation>
    </message>
    <message id="removeLine_tourial_step_1">
        <source>Tap Lines in the toolbar</source>
        <translation>Tap Lines in the toolbar</translation>
    </message>
    <message id="removeLine_tourial_step_2">
        <source>Choose straight or curved, and the width</source>
        <translation>Choose straight or curved, and the width</translation>
    </message>
    <message id="removeLine_tourial_step_3">
        <source>Trace the line once with your finger or mouse</source>
        <translation>Trace the line once with your finger or mouse</translation>
    </message>
    <message id="removeLine_tourial_step_4">
        <source>The line disappears at once</source>
        <translation>The line disappears at once</translation>
    </message>
    <message id="smartmark_tourial_title">
        <source>Smart mark</source>
        <translation>Smart mark</translation>
    </message>
    <message id="smartmark_tourial_step_1">
        <source>In Remove, choose Smart</source>
        <translation>In Remove, choose Smart</translation>
    </message>
    <message id="smartmark_tourial_step_2">
        <source>Draw one rough stroke across the object</source>
        <translation>Draw one rough stroke across the object</translation>
    </message>
    <message id="smartmark_tourial_step_3">
        <source>The whole object is marked: press GO</source>
        <translation>The whole object is marked: press GO</translation>
    </message>
</context>
</TS>
