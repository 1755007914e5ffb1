<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="terrain" tilewidth="128" tileheight="128" tilecount="8" columns="4">
 <image source="terrain.png" width="512" height="256"/>
 <tile id="0" type="grass">
  <properties>
   <property name="allow_build" type="bool" value="true"/>
   <property name="biom" type="int" value="0"/>
   <property name="friction" type="float" value="0.8"/>
   <property name="radiation" type="int" value="0"/>
   <property name="speed" type="float" value="1"/>
   <property name="temperature" type="int" value="20"/>
  </properties>
 </tile>
 <tile id="1" type="sand">
  <properties>
   <property name="allow_build" type="bool" value="true"/>
   <property name="biom" type="int" value="1"/>
   <property name="friction" type="float" value="0.6"/>
   <property name="radiation" type="int" value="0"/>
   <property name="speed" type="float" value="0.9"/>
   <property name="temperature" type="int" value="38"/>
  </properties>
 </tile>
 <tile id="2" type="snow">
  <properties>
   <property name="allow_build" type="bool" value="true"/>
   <property name="biom" type="int" value="2"/>
   <property name="friction" type="float" value="0.2"/>
   <property name="radiation" type="int" value="0"/>
   <property name="speed" type="float" value="0.8"/>
   <property name="temperature" type="int" value="-15"/>
  </properties>
 </tile>
 <tile id="3" type="swamp">
  <properties>
   <property name="allow_build" type="bool" value="true"/>
   <property name="biom" type="int" value="3"/>
   <property name="friction" type="float" value="0.9"/>
   <property name="radiation" type="int" value="0"/>
   <property name="speed" type="float" value="0.6"/>
   <property name="temperature" type="int" value="14"/>
  </properties>
 </tile>
 <tile id="4" type="water">
  <properties>
   <property name="allow_build" type="bool" value="false"/>
   <property name="friction" type="float" value="1"/>
   <property name="speed" type="float" value="0.5"/>
   <property name="temperature" type="int" value="10"/>
  </properties>
 </tile>
 <tile id="5" type="wasteland">
  <properties>
   <property name="allow_build" type="bool" value="false"/>
   <property name="biom" type="int" value="1"/>
   <property name="friction" type="float" value="0.6"/>
   <property name="radiation" type="int" value="6"/>
   <property name="speed" type="float" value="0.9"/>
   <property name="temperature" type="int" value="30"/>
  </properties>
 </tile>
 <tile id="6" type="road">
  <properties>
   <property name="allow_build" type="bool" value="false"/>
   <property name="friction" type="float" value="0.7"/>
   <property name="speed" type="float" value="1.25"/>
  </properties>
 </tile>
 <tile id="7" type="camp">
  <properties>
   <property name="allow_build" type="bool" value="false"/>
   <property name="allow_recover" type="bool" value="true"/>
   <property name="friction" type="float" value="0.8"/>
   <property name="speed" type="float" value="1"/>
   <property name="temperature" type="int" value="22"/>
  </properties>
 </tile>
</tileset>
