#NEXUS
[ID: 1618033988]
begin trees;
   translate
       1 P,
       2 Q,
       3 R,
       4 S;
   tree rep.1 = (2,(3,4),1);
   tree rep.100 = (3,(2,4),1);
   tree rep.200 = (2,(3,4),1);
   tree rep.300 = (2,(3,4),1);
   tree rep.400 = (4,(2,3),1);
   tree rep.500 = (2,(3,4),1);
   tree rep.600 = (3,(2,4),1);
   tree rep.700 = (2,(3,4),1);
   tree rep.800 = (2,(3,4),1);
   tree rep.900 = (2,(3,4),1);
end;
