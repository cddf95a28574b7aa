#NEXUS
[ID: 1414213562]
begin trees;
   translate
       1 W,
       2 X,
       3 Y,
       4 Z;
   tree rep.1 = (4,(2,3),1);
   tree rep.100 = (4,(2,3),1);
   tree rep.200 = (4,(2,3),1);
end;
