<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Wrenfold</name>
    <message numerus="yes">
        <source>%1

%n items were renamed before this one. Revert them, or keep the ones that already succeeded?</source>
        <translation>
            <numerusform>%1

%n item was renamed before this one. Revert it, or keep the one that already succeeded?</numerusform>
            <numerusform>%1

%n items were renamed before this one. Revert them, or keep the ones that already succeeded?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 %n Items</source>
        <translation>
            <numerusform>%1 %n Item</numerusform>
            <numerusform>%1 %n Items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 sent · %Ln active links · resets %3</source>
        <translation>
            <numerusform>%1 of %2 sent · %Ln active link · resets %3</numerusform>
            <numerusform>%1 of %2 sent · %Ln active links · resets %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files were not copied — the card was removed</source>
        <translation>
            <numerusform>%1 of %n file was not copied — the card was removed</numerusform>
            <numerusform>%1 of %n files were not copied — the card was removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files are on it. Free some space and offload again to finish.</source>
        <translation>
            <numerusform>%1 of %n file is on it. Free some space and offload again to finish.</numerusform>
            <numerusform>%1 of %n files are on it. Free some space and offload again to finish.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n items</source>
        <translation>
            <numerusform>%1 of %n item</numerusform>
            <numerusform>%1 of %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n shares connected</source>
        <translation>
            <numerusform>%1 of %n share connected</numerusform>
            <numerusform>%1 of %n shares connected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n items, %2</source>
        <translation>
            <numerusform>%1, %n item, %2</numerusform>
            <numerusform>%1, %n items, %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %n items</source>
        <translation>
            <numerusform>%1: %n item</numerusform>
            <numerusform>%1: %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln active links</source>
        <translation>
            <numerusform>%Ln active link</numerusform>
            <numerusform>%Ln active links</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln connected</source>
        <translation>
            <numerusform>%Ln connected</numerusform>
            <numerusform>%Ln connected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln folders</source>
        <translation>
            <numerusform>%Ln folder</numerusform>
            <numerusform>%Ln folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln items</source>
        <translation>
            <numerusform>%Ln item</numerusform>
            <numerusform>%Ln items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln links stop working immediately.</source>
        <translation>
            <numerusform>%Ln link stops working immediately.</numerusform>
            <numerusform>%Ln links stop working immediately.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln results</source>
        <translation>
            <numerusform>%Ln result</numerusform>
            <numerusform>%Ln results</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln selected</source>
        <translation>
            <numerusform>%Ln selected</numerusform>
            <numerusform>%Ln selected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n can’t be read</source>
        <translation>
            <numerusform>%n can’t be read</numerusform>
            <numerusform>%n can’t be read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n actions</source>
        <translation>
            <numerusform>%n action</numerusform>
            <numerusform>%n actions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n aliases in %1</source>
        <translation>
            <numerusform>%n alias in %1</numerusform>
            <numerusform>%n aliases in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n already in %1. Only the rest are copied.</source>
        <translation>
            <numerusform>%n already in %1. Only the rest are copied.</numerusform>
            <numerusform>%n already in %1. Only the rest are copied.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n already there from before</source>
        <translation>
            <numerusform>%n already there from before</numerusform>
            <numerusform>%n already there from before</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n changed files, %1 lines added, %2 removed</source>
        <translation>
            <numerusform>%n changed file, %1 lines added, %2 removed</numerusform>
            <numerusform>%n changed files, %1 lines added, %2 removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n changes</source>
        <translation>
            <numerusform>%n change</numerusform>
            <numerusform>%n changes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n compressed</source>
        <translation>
            <numerusform>%n compressed</numerusform>
            <numerusform>%n compressed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n copied to %1</source>
        <translation>
            <numerusform>%n copied to %1</numerusform>
            <numerusform>%n copied to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n copies were changed after they were copied. Move them to the Trash anyway?</source>
        <translation>
            <numerusform>%n copy was changed after it was copied. Move it to the Trash anyway?</numerusform>
            <numerusform>%n copies were changed after they were copied. Move them to the Trash anyway?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n days ago</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n edits</source>
        <translation>
            <numerusform>%n edit</numerusform>
            <numerusform>%n edits</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n emails</source>
        <translation>
            <numerusform>%n email</numerusform>
            <numerusform>%n emails</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n extensions hidden</source>
        <translation>
            <numerusform>%n extension hidden</numerusform>
            <numerusform>%n extensions hidden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n extracted</source>
        <translation>
            <numerusform>%n extracted</numerusform>
            <numerusform>%n extracted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files are no longer there and will be skipped.</source>
        <translation>
            <numerusform>%n file is no longer there and will be skipped.</numerusform>
            <numerusform>%n files are no longer there and will be skipped.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files are unchanged and will be undone.</source>
        <translation>
            <numerusform>%n file is unchanged and will be undone.</numerusform>
            <numerusform>%n files are unchanged and will be undone.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files did not arrive</source>
        <translation>
            <numerusform>%n file did not arrive</numerusform>
            <numerusform>%n files did not arrive</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files did not verify</source>
        <translation>
            <numerusform>%n file did not verify</numerusform>
            <numerusform>%n files did not verify</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files failed</source>
        <translation>
            <numerusform>%n file failed</numerusform>
            <numerusform>%n files failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files have gone months without a change</source>
        <translation>
            <numerusform>%Ln file has gone months without a change</numerusform>
            <numerusform>%Ln files have gone months without a change</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files in %1 are ready to tidy</source>
        <translation>
            <numerusform>%n file in %1 is ready to tidy</numerusform>
            <numerusform>%n files in %1 are ready to tidy</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files on %1. You can format the card.</source>
        <translation>
            <numerusform>%n file on %1. You can format the card.</numerusform>
            <numerusform>%n files on %1. You can format the card.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files were edited after this action.</source>
        <translation>
            <numerusform>%n file was edited after this action.</numerusform>
            <numerusform>%n files were edited after this action.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files, %1 verified</source>
        <translation>
            <numerusform>%n file, %1 verified</numerusform>
            <numerusform>%n files, %1 verified</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n filters on</source>
        <translation>
            <numerusform>%n filter on</numerusform>
            <numerusform>%n filters on</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n folders</source>
        <translation>
            <numerusform>%n folder</numerusform>
            <numerusform>%n folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours ago</source>
        <translation>
            <numerusform>%n hour ago</numerusform>
            <numerusform>%n hours ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hr. ago</source>
        <translation>
            <numerusform>%n hr. ago</numerusform>
            <numerusform>%n hr. ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n imported to Music</source>
        <translation>
            <numerusform>%n imported to Music</numerusform>
            <numerusform>%n imported to Music</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n imported to Photos</source>
        <translation>
            <numerusform>%n imported to Photos</numerusform>
            <numerusform>%n imported to Photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items are in both “%1” and “%2”</source>
        <translation>
            <numerusform>%n item is in both “%1” and “%2”</numerusform>
            <numerusform>%n items are in both “%1” and “%2”</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items are locked. Do you want to move them anyway?</source>
        <translation>
            <numerusform>%n item is locked. Do you want to move it anyway?</numerusform>
            <numerusform>%n items are locked. Do you want to move them anyway?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items are locked. Do you want to move them to the Trash anyway?</source>
        <translation>
            <numerusform>%n item is locked. Do you want to move it to the Trash anyway?</numerusform>
            <numerusform>%n items are locked. Do you want to move them to the Trash anyway?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items can’t be put back.</source>
        <translation>
            <numerusform>%n item can’t be put back.</numerusform>
            <numerusform>%n items can’t be put back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items couldn’t be extracted</source>
        <translation>
            <numerusform>%n item couldn’t be extracted</numerusform>
            <numerusform>%n items couldn’t be extracted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items deleted</source>
        <translation>
            <numerusform>%n item deleted</numerusform>
            <numerusform>%n items deleted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items failed</source>
        <translation>
            <numerusform>%n item failed</numerusform>
            <numerusform>%n items failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items ready to search</source>
        <translation>
            <numerusform>%n item ready to search</numerusform>
            <numerusform>%n items ready to search</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items were not replaced</source>
        <translation>
            <numerusform>%n item was not replaced</numerusform>
            <numerusform>%n items were not replaced</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items were put back under other names</source>
        <translation>
            <numerusform>%n item was put back under another name</numerusform>
            <numerusform>%n items were put back under other names</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items with the same name already exist in “%1”.</source>
        <translation>
            <numerusform>%n item with the same name already exists in “%1”.</numerusform>
            <numerusform>%n items with the same name already exist in “%1”.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items · %1</source>
        <translation>
            <numerusform>%n item · %1</numerusform>
            <numerusform>%n items · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items · %1 freed</source>
        <translation>
            <numerusform>%n item · %1 freed</numerusform>
            <numerusform>%n items · %1 freed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items → %1</source>
        <translation>
            <numerusform>%n item → %1</numerusform>
            <numerusform>%n items → %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n lines</source>
        <translation>
            <numerusform>%n line</numerusform>
            <numerusform>%n lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n locked</source>
        <translation>
            <numerusform>%n locked</numerusform>
            <numerusform>%n locked</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n min. ago</source>
        <translation>
            <numerusform>%n min. ago</numerusform>
            <numerusform>%n min. ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes ago</source>
        <translation>
            <numerusform>%n minute ago</numerusform>
            <numerusform>%n minutes ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n mo. ago</source>
        <translation>
            <numerusform>%n mo. ago</numerusform>
            <numerusform>%n mo. ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n months</source>
        <translation>
            <numerusform>%n month</numerusform>
            <numerusform>%n months</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n months ago</source>
        <translation>
            <numerusform>%n month ago</numerusform>
            <numerusform>%n months ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n more</source>
        <translation>
            <numerusform>%n more</numerusform>
            <numerusform>%n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n moved to %1</source>
        <translation>
            <numerusform>%n moved to %1</numerusform>
            <numerusform>%n moved to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n moved to the Trash</source>
        <translation>
            <numerusform>%n moved to the Trash</numerusform>
            <numerusform>%n moved to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n name conflicts</source>
        <translation>
            <numerusform>%n name conflict</numerusform>
            <numerusform>%n name conflicts</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n need attention</source>
        <translation>
            <numerusform>%n needs attention</numerusform>
            <numerusform>%n need attention</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new since the last offload</source>
        <translation>
            <numerusform>%n new since the last offload</numerusform>
            <numerusform>%n new since the last offload</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n on the Shelf</source>
        <translation>
            <numerusform>%n on the Shelf</numerusform>
            <numerusform>%n on the Shelf</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n opened with %1</source>
        <translation>
            <numerusform>%n opened with %1</numerusform>
            <numerusform>%n opened with %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n opens</source>
        <translation>
            <numerusform>%n open</numerusform>
            <numerusform>%n opens</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n people</source>
        <translation>
            <numerusform>%n person</numerusform>
            <numerusform>%n people</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos</source>
        <translation>
            <numerusform>%n photo</numerusform>
            <numerusform>%n photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos are now in %1. Deleting them moves them to Recently Deleted on the %2 for 30 days.</source>
        <translation>
            <numerusform>%n photo is now in %1. Deleting it moves it to Recently Deleted on the %2 for 30 days.</numerusform>
            <numerusform>%n photos are now in %1. Deleting them moves them to Recently Deleted on the %2 for 30 days.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photos checked by name and size.</source>
        <translation>
            <numerusform>%n photo checked by name and size.</numerusform>
            <numerusform>%n photos checked by name and size.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n problems</source>
        <translation>
            <numerusform>%n problem</numerusform>
            <numerusform>%n problems</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n renamed</source>
        <translation>
            <numerusform>%n renamed</numerusform>
            <numerusform>%n renamed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rules</source>
        <translation>
            <numerusform>%n rule</numerusform>
            <numerusform>%n rules</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rules added to %1</source>
        <translation>
            <numerusform>%n rule added to %1</numerusform>
            <numerusform>%n rules added to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rules in this file couldn’t be read.</source>
        <translation>
            <numerusform>%n rule in this file couldn’t be read.</numerusform>
            <numerusform>%n rules in this file couldn’t be read.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rules kept acting on each other’s results, so they are paused.</source>
        <translation>
            <numerusform>%n rule kept acting on its own results, so it is paused.</numerusform>
            <numerusform>%n rules kept acting on each other’s results, so they are paused.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rules were kept as they are. A newer version of Wrenfold may have written them.</source>
        <translation>
            <numerusform>%n rule was kept as it is. A newer version of Wrenfold may have written it.</numerusform>
            <numerusform>%n rules were kept as they are. A newer version of Wrenfold may have written them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rules, %1 on · %2</source>
        <translation>
            <numerusform>%n rule, %1 on · %2</numerusform>
            <numerusform>%n rules, %1 on · %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n servers imported.</source>
        <translation>
            <numerusform>%n server imported.</numerusform>
            <numerusform>%n servers imported.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n shortcuts</source>
        <translation>
            <numerusform>%n shortcut</numerusform>
            <numerusform>%n shortcuts</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n shortcuts · %1 unassigned</source>
        <translation>
            <numerusform>%n shortcut · %1 unassigned</numerusform>
            <numerusform>%n shortcuts · %1 unassigned</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n tagged %1</source>
        <translation>
            <numerusform>%n tagged %1</numerusform>
            <numerusform>%n tagged %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n times</source>
        <translation>
            <numerusform>%n time</numerusform>
            <numerusform>%n times</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n transfers</source>
        <translation>
            <numerusform>%n transfer</numerusform>
            <numerusform>%n transfers</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n transfers in progress</source>
        <translation>
            <numerusform>%n transfer in progress</numerusform>
            <numerusform>%n transfers in progress</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unmodified lines</source>
        <translation>
            <numerusform>%n unmodified line</numerusform>
            <numerusform>%n unmodified lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n uploaded to %1</source>
        <translation>
            <numerusform>%n uploaded to %1</numerusform>
            <numerusform>%n uploaded to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n weeks</source>
        <translation>
            <numerusform>%n week</numerusform>
            <numerusform>%n weeks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n weeks ago</source>
        <translation>
            <numerusform>%n week ago</numerusform>
            <numerusform>%n weeks ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n without a date</source>
        <translation>
            <numerusform>%n without a date</numerusform>
            <numerusform>%n without a date</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n wk. ago</source>
        <translation>
            <numerusform>%n wk. ago</numerusform>
            <numerusform>%n wk. ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n years ago</source>
        <translation>
            <numerusform>%n year ago</numerusform>
            <numerusform>%n years ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n yr. ago</source>
        <translation>
            <numerusform>%n yr. ago</numerusform>
            <numerusform>%n yr. ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Add %n Items to Shelf</source>
        <translation>
            <numerusform>Add %n Item to Shelf</numerusform>
            <numerusform>Add %n Items to Shelf</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Adds %n rules, one per folder, so new files get sorted on their own.</source>
        <translation>
            <numerusform>Adds %n rule, so new files get sorted on their own.</numerusform>
            <numerusform>Adds %n rules, one per folder, so new files get sorted on their own.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>And %n more.</source>
        <translation>
            <numerusform>And %n more.</numerusform>
            <numerusform>And %n more.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Apply to the %n remaining items</source>
        <translation>
            <numerusform>Apply to the %n remaining item</numerusform>
            <numerusform>Apply to the %n remaining items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to delete the %n selected items?</source>
        <translation>
            <numerusform>Are you sure you want to delete the %n selected item?</numerusform>
            <numerusform>Are you sure you want to delete the %n selected items?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Change the tags of %n items?</source>
        <translation>
            <numerusform>Change the tags of %n item?</numerusform>
            <numerusform>Change the tags of %n items?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Changed the lock of %n items</source>
        <translation>
            <numerusform>Changed the lock of %n item</numerusform>
            <numerusform>Changed the lock of %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Changed the tags of %n items</source>
        <translation>
            <numerusform>Changed the tags of %n item</numerusform>
            <numerusform>Changed the tags of %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Claude copied %n items</source>
        <translation>
            <numerusform>Claude copied %n item</numerusform>
            <numerusform>Claude copied %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Claude moved %n items</source>
        <translation>
            <numerusform>Claude moved %n item</numerusform>
            <numerusform>Claude moved %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Claude moved %n items to the Trash</source>
        <translation>
            <numerusform>Claude moved %n item to the Trash</numerusform>
            <numerusform>Claude moved %n items to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Close Group · %n tabs</source>
        <translation>
            <numerusform>Close Group · %n tab</numerusform>
            <numerusform>Close Group · %n tabs</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Combine %n PDFs</source>
        <translation>
            <numerusform>Combine %n PDF</numerusform>
            <numerusform>Combine %n PDFs</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Compress %n</source>
        <translation>
            <numerusform>Compress %n</numerusform>
            <numerusform>Compress %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Compress %n Items</source>
        <translation>
            <numerusform>Compress %n Item</numerusform>
            <numerusform>Compress %n Items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Compress %n items into a %1 archive?</source>
        <translation>
            <numerusform>Compress %n item into a %1 archive?</numerusform>
            <numerusform>Compress %n items into a %1 archive?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Compressed %n items</source>
        <translation>
            <numerusform>Compressed %n item</numerusform>
            <numerusform>Compressed %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Compressed %n items into “%1”</source>
        <translation>
            <numerusform>Compressed %n item into “%1”</numerusform>
            <numerusform>Compressed %n items into “%1”</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Compressing %n items</source>
        <translation>
            <numerusform>Compressing %n item</numerusform>
            <numerusform>Compressing %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Copied %n items</source>
        <translation>
            <numerusform>Copied %n item</numerusform>
            <numerusform>Copied %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Copied and verified %n files to %1</source>
        <translation>
            <numerusform>Copied and verified %n file to %1</numerusform>
            <numerusform>Copied and verified %n files to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Copy %n</source>
        <translation>
            <numerusform>Copy %n</numerusform>
            <numerusform>Copy %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Copy %n items to “%1”?</source>
        <translation>
            <numerusform>Copy %n item to “%1”?</numerusform>
            <numerusform>Copy %n items to “%1”?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Copying %n items</source>
        <translation>
            <numerusform>Copying %n item</numerusform>
            <numerusform>Copying %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t change %1 of %Ln items.</source>
        <translation>
            <numerusform>Couldn’t change %1 of %Ln item.</numerusform>
            <numerusform>Couldn’t change %1 of %Ln items.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t copy %n items</source>
        <translation>
            <numerusform>Couldn’t copy %n item</numerusform>
            <numerusform>Couldn’t copy %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t duplicate %n items</source>
        <translation>
            <numerusform>Couldn’t duplicate %n item</numerusform>
            <numerusform>Couldn’t duplicate %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t move %n items</source>
        <translation>
            <numerusform>Couldn’t move %n item</numerusform>
            <numerusform>Couldn’t move %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t move %n items to the Trash</source>
        <translation>
            <numerusform>Couldn’t move %n item to the Trash</numerusform>
            <numerusform>Couldn’t move %n items to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t open %n items</source>
        <translation>
            <numerusform>Couldn’t open %n item</numerusform>
            <numerusform>Couldn’t open %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t put back %n items</source>
        <translation>
            <numerusform>Couldn’t put back %n item</numerusform>
            <numerusform>Couldn’t put back %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t rename %n items</source>
        <translation>
            <numerusform>Couldn’t rename %n item</numerusform>
            <numerusform>Couldn’t rename %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of its actions were carried over into a new history.</source>
        <translation>
            <numerusform>%n of its actions was carried over into a new history.</numerusform>
            <numerusform>%n of its actions were carried over into a new history.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t undo %n items</source>
        <translation>
            <numerusform>Couldn’t undo %n item</numerusform>
            <numerusform>Couldn’t undo %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Couldn’t use %n items</source>
        <translation>
            <numerusform>Couldn’t use %n item</numerusform>
            <numerusform>Couldn’t use %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Created %n folders in %1</source>
        <translation>
            <numerusform>Created %n folder in %1</numerusform>
            <numerusform>Created %n folders in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete %n items for good?</source>
        <translation>
            <numerusform>Delete %n item for good?</numerusform>
            <numerusform>Delete %n items for good?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete %n items from %1?</source>
        <translation>
            <numerusform>Delete %n item from %1?</numerusform>
            <numerusform>Delete %n items from %1?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n files from the server “%1”</source>
        <translation>
            <numerusform>Deleted %n file from the server “%1”</numerusform>
            <numerusform>Deleted %n files from the server “%1”</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n items</source>
        <translation>
            <numerusform>Deleted %n item</numerusform>
            <numerusform>Deleted %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n items for good</source>
        <translation>
            <numerusform>Deleted %n item for good</numerusform>
            <numerusform>Deleted %n items for good</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n photos from the device</source>
        <translation>
            <numerusform>Deleted %n photo from the device</numerusform>
            <numerusform>Deleted %n photos from the device</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleting %n items</source>
        <translation>
            <numerusform>Deleting %n item</numerusform>
            <numerusform>Deleting %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Download %n items from %1 into “%2”?</source>
        <translation>
            <numerusform>Download %n item from %1 into “%2”?</numerusform>
            <numerusform>Download %n items from %1 into “%2”?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Downloaded %n files to %1</source>
        <translation>
            <numerusform>Downloaded %n file to %1</numerusform>
            <numerusform>Downloaded %n files to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Downloaded %n items from the cloud</source>
        <translation>
            <numerusform>Downloaded %n item from the cloud</numerusform>
            <numerusform>Downloaded %n items from the cloud</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Duplicate %n items?</source>
        <translation>
            <numerusform>Duplicate %n item?</numerusform>
            <numerusform>Duplicate %n items?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Duplicated %n items</source>
        <translation>
            <numerusform>Duplicated %n item</numerusform>
            <numerusform>Duplicated %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Each change can be undone on its own or all at once. Undo All reverses %n changes, newest first.</source>
        <translation>
            <numerusform>Each change can be undone on its own or all at once. Undo All reverses %n change.</numerusform>
            <numerusform>Each change can be undone on its own or all at once. Undo All reverses %n changes, newest first.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Emptied the Trash · %n items</source>
        <translation>
            <numerusform>Emptied the Trash · %n item</numerusform>
            <numerusform>Emptied the Trash · %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Extract %n</source>
        <translation>
            <numerusform>Extract %n</numerusform>
            <numerusform>Extract %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Extracted %n items</source>
        <translation>
            <numerusform>Extracted %n item</numerusform>
            <numerusform>Extracted %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Extracted with %n problems</source>
        <translation>
            <numerusform>Extracted with %n problem</numerusform>
            <numerusform>Extracted with %n problems</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Extracting %n items</source>
        <translation>
            <numerusform>Extracting %n item</numerusform>
            <numerusform>Extracting %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Folder not found · %n rules</source>
        <translation>
            <numerusform>Folder not found · %n rule</numerusform>
            <numerusform>Folder not found · %n rules</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Import %1 of %2 photos</source>
        <translation>
            <numerusform>Import %1 of %2 photo</numerusform>
            <numerusform>Import %1 of %2 photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Import %n</source>
        <translation>
            <numerusform>Import %n</numerusform>
            <numerusform>Import %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Import %n photos</source>
        <translation>
            <numerusform>Import %n photo</numerusform>
            <numerusform>Import %n photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %n photos to %1</source>
        <translation>
            <numerusform>Imported %n photo to %1</numerusform>
            <numerusform>Imported %n photos to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Keep the %n edited files</source>
        <translation>
            <numerusform>Keep the edited file</numerusform>
            <numerusform>Keep the %n edited files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Locked %n items</source>
        <translation>
            <numerusform>Locked %n item</numerusform>
            <numerusform>Locked %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Made %n aliases</source>
        <translation>
            <numerusform>Made %n alias</numerusform>
            <numerusform>Made %n aliases</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Made by compressing %n items</source>
        <translation>
            <numerusform>Made by compressing %n item</numerusform>
            <numerusform>Made by compressing %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Make the folder “%1” in “%2” and move %n items into it?</source>
        <translation>
            <numerusform>Make the folder “%1” in “%2” and move %n item into it?</numerusform>
            <numerusform>Make the folder “%1” in “%2” and move %n items into it?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n</source>
        <translation>
            <numerusform>Move %n</numerusform>
            <numerusform>Move %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n Items</source>
        <translation>
            <numerusform>Move %n Item</numerusform>
            <numerusform>Move %n Items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n items to the Trash?</source>
        <translation>
            <numerusform>Move %n item to the Trash?</numerusform>
            <numerusform>Move %n items to the Trash?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n items to “%1”?</source>
        <translation>
            <numerusform>Move %n item to “%1”?</numerusform>
            <numerusform>Move %n items to “%1”?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n to the Trash</source>
        <translation>
            <numerusform>Move %n to the Trash</numerusform>
            <numerusform>Move %n to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moved %n files back to %1</source>
        <translation>
            <numerusform>Moved %n file back to %1</numerusform>
            <numerusform>Moved %n files back to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moved %n files back to where they were</source>
        <translation>
            <numerusform>Moved %n file back to where it was</numerusform>
            <numerusform>Moved %n files back to where they were</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moved %n files on the server</source>
        <translation>
            <numerusform>Moved %n file on the server</numerusform>
            <numerusform>Moved %n files on the server</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moved %n items</source>
        <translation>
            <numerusform>Moved %n item</numerusform>
            <numerusform>Moved %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moved %n items to the Trash</source>
        <translation>
            <numerusform>Moved %n item to the Trash</numerusform>
            <numerusform>Moved %n items to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moving %n items</source>
        <translation>
            <numerusform>Moving %n item</numerusform>
            <numerusform>Moving %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Offload %n files (%1)</source>
        <translation>
            <numerusform>Offload %n file (%1)</numerusform>
            <numerusform>Offload %n files (%1)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n items from the Trash</source>
        <translation>
            <numerusform>Put back %n item from the Trash</numerusform>
            <numerusform>Put back %n items from the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Removed the download of %n items</source>
        <translation>
            <numerusform>Removed the download of %n item</numerusform>
            <numerusform>Removed the download of %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Rename %n</source>
        <translation>
            <numerusform>Rename %n</numerusform>
            <numerusform>Rename %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Rename %n Items</source>
        <translation>
            <numerusform>Rename %n Item</numerusform>
            <numerusform>Rename %n Items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Renamed %n files in %1</source>
        <translation>
            <numerusform>Renamed %n file in %1</numerusform>
            <numerusform>Renamed %n files in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Renamed %n photos in %1</source>
        <translation>
            <numerusform>Renamed %n photo in %1</numerusform>
            <numerusform>Renamed %n photos in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Searched %n folders</source>
        <translation>
            <numerusform>Searched %n folder</numerusform>
            <numerusform>Searched %n folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Searching… %Ln found</source>
        <translation>
            <numerusform>Searching… %Ln found</numerusform>
            <numerusform>Searching… %Ln found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Send %n Items as Link</source>
        <translation>
            <numerusform>Send %n Item as Link</numerusform>
            <numerusform>Send %n Items as Link</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Show all %n changes</source>
        <translation>
            <numerusform>Show all %n change</numerusform>
            <numerusform>Show all %n changes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Signed in and listed %1: %n items.</source>
        <translation>
            <numerusform>Signed in and listed %1: %n item.</numerusform>
            <numerusform>Signed in and listed %1: %n items.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Skipped %n entries whose address can&apos;t be used.</source>
        <translation>
            <numerusform>Skipped %n entry whose address can&apos;t be used.</numerusform>
            <numerusform>Skipped %n entries whose address can&apos;t be used.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sorted %n files from %1 into %2 folders</source>
        <translation>
            <numerusform>Sorted %n file from %1 into %2 folders</numerusform>
            <numerusform>Sorted %n files from %1 into %2 folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sorted %n files into %1 folders</source>
        <translation>
            <numerusform>Sorted %n file into %1 folders</numerusform>
            <numerusform>Sorted %n files into %1 folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped sharing %n links</source>
        <translation>
            <numerusform>Stopped sharing %n link</numerusform>
            <numerusform>Stopped sharing %n links</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Tag %n</source>
        <translation>
            <numerusform>Tag %n</numerusform>
            <numerusform>Tag %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>That is far more than usual: this rule tends to touch about %n. So this time it asks, even though it is set to </source>
        <translation>
            <numerusform>That is far more than usual: this rule tends to touch about %n. So this time it asks, even though it is set to </numerusform>
            <numerusform>That is far more than usual: this rule tends to touch about %n. So this time it asks, even though it is set to </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The other %n files went through.</source>
        <translation>
            <numerusform>The other file went through.</numerusform>
            <numerusform>The other %n files went through.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would change %n items</source>
        <translation>
            <numerusform>This would change %n item</numerusform>
            <numerusform>This would change %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would compress %n items</source>
        <translation>
            <numerusform>This would compress %n item</numerusform>
            <numerusform>This would compress %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would copy %n items</source>
        <translation>
            <numerusform>This would copy %n item</numerusform>
            <numerusform>This would copy %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would extract %n items</source>
        <translation>
            <numerusform>This would extract %n item</numerusform>
            <numerusform>This would extract %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would import %n items</source>
        <translation>
            <numerusform>This would import %n item</numerusform>
            <numerusform>This would import %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would move %n items</source>
        <translation>
            <numerusform>This would move %n item</numerusform>
            <numerusform>This would move %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would move %n items to the Trash</source>
        <translation>
            <numerusform>This would move %n item to the Trash</numerusform>
            <numerusform>This would move %n items to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would rename %n items</source>
        <translation>
            <numerusform>This would rename %n item</numerusform>
            <numerusform>This would rename %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would tag %n items</source>
        <translation>
            <numerusform>This would tag %n item</numerusform>
            <numerusform>This would tag %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This would upload %n items to %1</source>
        <translation>
            <numerusform>This would upload %n item to %1</numerusform>
            <numerusform>This would upload %n items to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would change %n items</source>
        <translation>
            <numerusform>Today it would change %n item</numerusform>
            <numerusform>Today it would change %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would compress %n items</source>
        <translation>
            <numerusform>Today it would compress %n item</numerusform>
            <numerusform>Today it would compress %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would copy %n items</source>
        <translation>
            <numerusform>Today it would copy %n item</numerusform>
            <numerusform>Today it would copy %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would extract %n items</source>
        <translation>
            <numerusform>Today it would extract %n item</numerusform>
            <numerusform>Today it would extract %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would import %n items</source>
        <translation>
            <numerusform>Today it would import %n item</numerusform>
            <numerusform>Today it would import %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would make aliases of %n items</source>
        <translation>
            <numerusform>Today it would make an alias of %n item</numerusform>
            <numerusform>Today it would make aliases of %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would move %n items</source>
        <translation>
            <numerusform>Today it would move %n item</numerusform>
            <numerusform>Today it would move %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would move %n items to the Trash</source>
        <translation>
            <numerusform>Today it would move %n item to the Trash</numerusform>
            <numerusform>Today it would move %n items to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would open %n items</source>
        <translation>
            <numerusform>Today it would open %n item</numerusform>
            <numerusform>Today it would open %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would rename %n items</source>
        <translation>
            <numerusform>Today it would rename %n item</numerusform>
            <numerusform>Today it would rename %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would tag %n items</source>
        <translation>
            <numerusform>Today it would tag %n item</numerusform>
            <numerusform>Today it would tag %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today it would upload %n items</source>
        <translation>
            <numerusform>Today it would upload %n item</numerusform>
            <numerusform>Today it would upload %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Today nothing in %1 meets all of it at once. Without %2, it would take %n items.</source>
        <translation>
            <numerusform>Today nothing in %1 meets all of it at once. Without %2, it would take %n item.</numerusform>
            <numerusform>Today nothing in %1 meets all of it at once. Without %2, it would take %n items.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Undo %n Files</source>
        <translation>
            <numerusform>Undo %n File</numerusform>
            <numerusform>Undo %n Files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Unlocked %n items</source>
        <translation>
            <numerusform>Unlocked %n item</numerusform>
            <numerusform>Unlocked %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Updated %1 · About %Ln minutes to read</source>
        <translation>
            <numerusform>Updated %1 · About %Ln minute to read</numerusform>
            <numerusform>Updated %1 · About %Ln minutes to read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Upload %n</source>
        <translation>
            <numerusform>Upload %n</numerusform>
            <numerusform>Upload %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Upload %n items and make a link anyone holding it can open?</source>
        <translation>
            <numerusform>Upload %n item and make a link anyone holding it can open?</numerusform>
            <numerusform>Upload %n items and make a link anyone holding it can open?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Upload %n items to %1?</source>
        <translation>
            <numerusform>Upload %n item to %1?</numerusform>
            <numerusform>Upload %n items to %1?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Uploaded %n files to %1</source>
        <translation>
            <numerusform>Uploaded %n file to %1</numerusform>
            <numerusform>Uploaded %n files to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Uploaded %n items</source>
        <translation>
            <numerusform>Uploaded %n item</numerusform>
            <numerusform>Uploaded %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Uploading %n items</source>
        <translation>
            <numerusform>Uploading %n item</numerusform>
            <numerusform>Uploading %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Your %n changed shortcuts go back to their standard keys.</source>
        <translation>
            <numerusform>Your %n changed shortcut goes back to its standard key.</numerusform>
            <numerusform>Your %n changed shortcuts go back to their standard keys.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more folders</source>
        <translation>
            <numerusform>and %n more folder</numerusform>
            <numerusform>and %n more folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n days</source>
        <translation>
            <numerusform>in %n day</numerusform>
            <numerusform>in %n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n hours</source>
        <translation>
            <numerusform>in %n hour</numerusform>
            <numerusform>in %n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n minutes</source>
        <translation>
            <numerusform>in %n minute</numerusform>
            <numerusform>in %n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n months</source>
        <translation>
            <numerusform>in %n month</numerusform>
            <numerusform>in %n months</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n weeks</source>
        <translation>
            <numerusform>in %n week</numerusform>
            <numerusform>in %n weeks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n years</source>
        <translation>
            <numerusform>in %n year</numerusform>
            <numerusform>in %n years</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>“%1” and %n more aren’t folders.</source>
        <translation>
            <numerusform>“%1” and %n more aren’t folders.</numerusform>
            <numerusform>“%1” and %n more aren’t folders.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>“%1” and %n more were left out</source>
        <translation>
            <numerusform>“%1” and %n more were left out</numerusform>
            <numerusform>“%1” and %n more were left out</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… and %n more</numerusform>
            <numerusform>… and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Wrenfold couldn&apos;t read %n folders, so these numbers may be missing some space.</source>
        <translation>
            <numerusform>Wrenfold couldn&apos;t read %n folder, so these numbers may be missing some space.</numerusform>
            <numerusform>Wrenfold couldn&apos;t read %n folders, so these numbers may be missing some space.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n system folders could not be read</source>
        <translation>
            <numerusform>%n system folder could not be read</numerusform>
            <numerusform>%n system folders could not be read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n to Trash (%1)</source>
        <translation>
            <numerusform>Move %n to Trash (%1)</numerusform>
            <numerusform>Move %n to Trash (%1)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Given back as soon as you need room, including %n local snapshots.</source>
        <translation>
            <numerusform>Given back as soon as you need room, including %n local snapshot.</numerusform>
            <numerusform>Given back as soon as you need room, including %n local snapshots.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items changed since the check and were left where they are</source>
        <translation>
            <numerusform>%n item changed since the check and was left where it is</numerusform>
            <numerusform>%n items changed since the check and were left where they are</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items moved to the Trash</source>
        <translation>
            <numerusform>%n item moved to the Trash</numerusform>
            <numerusform>%n items moved to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n seconds</source>
        <translation>
            <numerusform>in %n second</numerusform>
            <numerusform>in %n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files from %1</source>
        <translation>
            <numerusform>%n file from %1</numerusform>
            <numerusform>%n files from %1</numerusform>
        </translation>
    </message>
</context>
</TS>
